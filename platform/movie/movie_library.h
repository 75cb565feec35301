#pragma once
// The codec libraries are loaded the first time a movie is opened or
// written, not when a program starts: with what they load in turn they are
// well over a hundred shared libraries, and loading them cost every start of
// the game, of the tool and of each test program a tenth of a second (more
// under the sanitizers), though most never play a movie.
//
// The layer's sources call the libraries' functions by their own names;
// this layer defines those names itself and hands each call on to the
// function found in the loaded library.

#include <string>

namespace plat {

// Loads the libraries, once per process. False, with the reason in error,
// when a library or one of the functions the layer calls is missing; the
// layer then calls none of them.
bool loadMovieLibraries(std::string& error);

}  // namespace plat
