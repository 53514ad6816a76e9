// Runs the fuzz target once over each file given, or over every file of each
// folder given, without libFuzzer: the seed corpus becomes a plain regression
// test in any build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano);

namespace {

void Correr(const std::filesystem::path& archivo) {
    std::ifstream entrada(archivo, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(entrada)), {});
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int corridas = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path ruta(argv[i]);
        if (std::filesystem::is_directory(ruta)) {
            for (const auto& e : std::filesystem::directory_iterator(ruta))
                if (e.is_regular_file()) {
                    Correr(e.path());
                    ++corridas;
                }
        } else {
            Correr(ruta);
            ++corridas;
        }
    }
    std::printf("%d entradas sin fallos\n", corridas);
    return corridas > 0 ? 0 : 1;
}
