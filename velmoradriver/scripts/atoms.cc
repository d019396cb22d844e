/*
 * Joins an atom's pieces in order; a null entry must end them.
 */
#include "velmoradriver/scripts/atoms.h"

std::string JoinAtom(const char* const* pieces) {
  std::string text;
  for (const char* const* piece = pieces; *piece; ++piece) {
    text += *piece;
  }
  return text;
}
