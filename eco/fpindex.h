// The index of library footprint names, and the reordering of a file-B
// package's pins to follow the file-A footprint it is placed with.
//
// The index holds every footprint name of the libraries that the
// [LIBRARY] section of the settings file lists and the file search finds,
// sorted by name without regard to case; among equal names the library
// listed first comes first, so a lookup finds the footprint there.
#pragma once

#include <cstdint>
#include <string>

namespace eco {

// Rebuilds the index from the settings file's [LIBRARY] section. Libraries
// that are not found or do not load are skipped.
void FpIndexLoad();
// path gets the found path of the first library holding a footprint of
// this name (case ignored); empty when none does.
void FpIndexFind(const char *name, std::string &path);
// A footprint by name: in file A, else loaded from the first library of
// the index that holds it; loaded tells which. 0 when neither has it.
int16_t FpFindOrLoad(const char *name, bool &loaded);
// The number of libraries and of names in the index.
int FpIndexLibraries();
int FpIndexNames();
// Forgets the index.
void FpIndexForget();

// Rebuilds file-B package pack's pins in the order of the pads of file-A
// footprint sym, through the package footprint that file B gave for it. 1
// when every package pin found a pad; the pins that did not are counted
// errors.
int FpPinCheck(int16_t pack, int16_t sym);

} // namespace eco
