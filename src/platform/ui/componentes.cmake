# The window's outside components: skin, field-key handler, identity and INI
# reader. They need widgets, so they live apart from the desktop services.
add_library(cotelor_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SkinFramework.h ${CMAKE_CURRENT_LIST_DIR}/SkinFramework.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ManejadorTeclas.h ${CMAKE_CURRENT_LIST_DIR}/ManejadorTeclas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProveedorIdentidad.h ${CMAKE_CURRENT_LIST_DIR}/ProveedorIdentidad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LectorIni.h ${CMAKE_CURRENT_LIST_DIR}/LectorIni.cpp
)
target_include_directories(cotelor_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(cotelor_ui PUBLIC Qt6::Widgets)
