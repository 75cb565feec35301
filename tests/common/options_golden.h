/*
 * Holds the expected default options file as a list of lines and joins them into one text, which
 * tests compare byte for byte with a saved file and with a fuzz seed. The windowed-start test also
 * searches it for the mode lines, so their spacing and braces matter there too.
 */
#pragma once
// "kez.cfg" as written after a start without one: every key in byte order,
// the editor switches at their fallbacks, the rest at their initial values,
// each line ending in CR LF.

#include <string>

namespace options_test {

// A new stored option needs its line here, at its sorted place: viewPlaceHeight comes before
// viewPlacementBB because 'H' is a smaller byte than 'm'. The editor values are those a load gives
// when the key is missing, not those of a new record: alphaHL is 0.3 here but starts at 0. Raw
// strings let the quote marks of text values stand unescaped.
inline const char* const goldenLines[] = {
    R"({display.bpp} = {32})",
    R"({display.cursorMode} = {"hardware"})",
    R"({display.deviceName} = {""})",
    R"({display.height} = {600})",
    R"({display.width} = {800})",
    R"({editor.alphaHL} = {0.3})",
    R"({editor.tintHL} = {ColorVector( 0.2, 0.2, 1 )})",
    R"({editor.viewBBox} = {false})",
    R"({editor.viewCameraBoundary} = {true})",
    R"({editor.viewFlags} = {false})",
    R"({editor.viewFloorHiding} = {false})",
    R"({editor.viewGraphic} = {true})",
    R"({editor.viewInvisibleEntities} = {true})",
    R"({editor.viewInvisibleTiles} = {true})",
    R"({editor.viewLevelDragGhosting} = {false})",
    R"({editor.viewLevelGhosting} = {false})",
    R"({editor.viewLevelHiding} = {false})",
    R"({editor.viewOcclusion} = {false})",
    R"({editor.viewOrigin} = {true})",
    R"({editor.viewPlaceHeight} = {true})",
    R"({editor.viewPlacementBB} = {true})",
    R"({editor.viewPoly} = {false})",
    R"({editor.viewRegion} = {true})",
    R"({editor.viewReveal} = {false})",
    R"({editor.viewRoofPopping} = {true})",
    R"({editor.viewSelectedTileBB} = {true})",
    R"({editor.viewTileGrid} = {true})",
    R"({editor.viewTileInfo} = {true})",
    R"({editor.viewZones} = {false})",
    R"({game.ctbSpeed} = {1})",
    R"({game.difficulty} = {1})",
    R"({game.formationMode} = {0})",
    R"({game.friendlyFire} = {0.25})",
    R"({game.hardCore} = {false})",
    R"({game.languageFilter} = {true})",
    R"({game.messageFlow} = {2})",
    R"({game.runMode} = {0})",
    R"({game.turnBased} = {0})",
    R"({misc.currentStyle} = {"gui/def_style.cfg"})",
    R"({misc.playerName} = {"Unnamed"})",
    R"({net.allowTeamChanges} = {true})",
    R"({net.bandwidth} = {4})",
    R"({net.gameTimeLimit} = {900})",
    R"({net.lineOfSightType} = {0})",
    R"({net.maxSquadMembers} = {6})",
    R"({net.numTeams} = {2})",
    R"({net.port} = {47700})",
    R"({net.squadSelectTime} = {80})",
    R"({net.timeOfDay} = {0})",
    R"({net.turnBasedTimeLimit} = {0})",
    R"({render.aaSprites} = {true})",
    R"({render.aaTiles} = {true})",
    R"({render.dynamicLight} = {true})",
    R"({render.dynamicShadow} = {true})",
    R"({render.smoothShade} = {true})",
    R"({sound.masterVolume} = {100})",
    R"({sound.mp3Folder} = {"music"})",
    R"({sound.musicVolume} = {60})",
    R"({sound.provider} = {"miles fast 2d positional audio"})",
    R"({sound.sfxVolume} = {100})",
    R"({sound.speechVolume} = {100})",
};

// Each line, the last one too, gets its CR LF here, whatever line ends this header is stored with.
// Files compared with this text must be read and written in binary.
inline std::string golden() {
  std::string text;
  for (const char* line : goldenLines) text += std::string(line) + "\r\n";
  return text;
}

}  // namespace options_test
