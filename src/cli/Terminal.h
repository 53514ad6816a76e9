#pragma once

#include <cstdio>

namespace cotelor {

// Whether the stream is a terminal (a person watching), not a file or a pipe.
bool EsTerminal(std::FILE* f);

// How many columns the stream's terminal shows now; 80 when it cannot say.
int AnchoDeTerminal(std::FILE* f);

}  // namespace cotelor
