// The address and English default of every text the program looks up, collected
// from the sources when the program is built (scripts/text_ids.py), so a language
// file can be checked for texts it lacks.
#pragma once

#include <span>

namespace zendra::localisation {

struct TextId {
    const char* section;
    int number;
    const char* english; // UTF-8; empty when the code gives none at that place
};

// Sorted by section (ignoring case), then number; each address once.
std::span<const TextId> registeredTexts();

} // namespace zendra::localisation
