/*
 * Defines the single GameCursors object that the header declares extern.
 */
#include "engine/gui/game_cursors.h"

GameCursors gameCursors;
