# cotelor_servicios: desktop services on QtCore (clock, event-loop yield, random,
# regional dates), shared by the window and the command line.
add_library(cotelor_servicios STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Plataforma.h
    ${CMAKE_CURRENT_LIST_DIR}/PlataformaQt.h ${CMAKE_CURRENT_LIST_DIR}/PlataformaQt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FechaRegional.h ${CMAKE_CURRENT_LIST_DIR}/FechaRegional.cpp
)
target_include_directories(cotelor_servicios PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(cotelor_servicios PUBLIC Qt6::Core cotelor_platform_if)
