// The client's session modes: how a client is connected (to its private
// host, a network host or a lobby program's session), runs the lobby, loads
// and starts the mission, runs the game screen until the mission ends and
// shows a network game's end screen; and the mission start itself, when the
// host's files arrive.

#include <memory>

#include "campaign/campaign.h"
#include "common/options.h"
#include "common/wmisc_gui.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "engine/sound/sound_manager.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/gui/game_main.h"
#include "game/gui/movie_window.h"
#include "game/gui/session_screens.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/world.h"

std::uint8_t missionWon = 0;
std::uint8_t missionLost = 0;

const char* const demoCharacterFolder = "entities/special/multiplayer_demo_chars/";
const char* const demoCharacterFiles[demoCharacterCount] = {
    "multi_sniper_b.ent", "multi_sniper_c.ent", "multi_SMG_b.ent",     "multi_SMG_c.ent",
    "multi_gren_b.ent",   "multi_gren_c.ent",   "multi_stealth_b.ent", "multi_stealth_c.ent",
    "multi_medic_b.ent",  "multi_medic_c.ent",  "multi_trapper_b.ent", "multi_trapper_c.ent",
    "multi_sniper_a.ent", "multi_SMG_a.ent",    "multi_gren_a.ent",    "multi_stealth_a.ent",
    "multi_medic_a.ent",  "multi_trapper_a.ent"};
EntityHandle demoCharacters[demoCharacterCount];

namespace {

// The demo campaign's starting character.
constexpr const char* campaignStartCharacter = "entities/characters/demo/wanderer.ent";
// The session name of the private host.
constexpr const char* singlePlayerSession = "SinglePlayer";
// The progress each demo character adds to the wait screen's bar.
constexpr float demoCharacterProgress = 0.5f;
// The modes of Client::run.
constexpr std::int32_t modeJoin = 1;
constexpr std::int32_t modeCampaign = 3;

bool isSavedGameName(const String& name) {
  const std::uint32_t n = name.length();
  if (n < 3) return false;
  const String tail = name.substr(n - 3, 3);
  return tail == "sav" || tail == "SAV";
}

// The end screen of a network game after the mission, when it was won or
// lost; both flags are cleared.
void showEndScreen(Client& client) {
  if (missionWon == 0 && missionLost == 0) return;
  const bool won = missionWon != 0;
  client.runScreen(client.makeEndScreen(won ? "gui/back/winscreen.jpg" : "gui/back/losescreen.jpg", won));
  missionWon = 0;
  missionLost = 0;
}

// A host of this machine's own with the game settings of the options, over
// a null network for the local client and the other network when one is
// given, its session open; nothing of it is left when a step fails.
Server* hostOnThisMachine(const String& sessionName, Network* other) {
  auto server = std::make_unique<Server>();
  server->gameSettings = options.gameSettings;
  server->addNullNetwork();
  if (other != nullptr) server->addNetwork(other);
  server->host(sessionName, String());
  return server.release();
}

}  // namespace

// ---- The screens.

WWindow* Client::makeDummyGameSetup() { return new WDummyGameSetup(this, this, localServer.get()); }
WWindow* Client::makeLobby() { return new WGameSetup(this, this, localServer.get()); }
WWindow* Client::makeJoinScreen() { return new WMultiSetup(this, this); }
WWindow* Client::makeSquadSetup() { return new WSquadSetup(this, this, localServer.get()); }
WWindow* Client::makeCampaignWindow() { return new WCampaignWindow(this, this, localServer.get()); }
WWindow* Client::makeEndScreen(const String& picture, bool won) {
  return new WMultiEndScreen(this, picture, won, this);
}
WWindow* Client::makeGameScreen() { return new WGameMain(this, this); }

std::int32_t Client::runScreen(WWindow* screen) {
  if (screen == nullptr) return closeCancel;
  std::unique_ptr<WWindow> owned(screen);
  const std::int32_t code = screen->runModal();
  return code;
}

// ---- Connecting.

void Client::createLocalServer() {
  reset();
  createWorld();
  setLocalServer(hostOnThisMachine(singlePlayerSession, nullptr));
  useNullNetwork();
  joinSession(String(), nullptr);
  offline = 1;
  localSetup.ready = 1;
  sendPlayerInfo();
}

void Client::connectDefault() {
  reset();
  createWorld();
  connectTCP(String());
  offline = 0;
}

void Client::setupLobbySession(Network* lobbyNetwork) {
  if (lobbyNetwork == nullptr) throw XNetwork("gen_Cparams");
  // The application's start may have connected the network to the lobby's
  // session already; otherwise it is connected here ("net_lobbyConnect"
  // when no lobby launched the program). The lobby's player name is read
  // while its launch is at hand.
  String lobbyName;
  if (lobbyNetwork->lobbyLaunched == 0) {
    if (lobbyNetwork->isLobbyLaunched()) lobbyName = lobbyNetwork->getLobbyPlayerName();
    lobbyNetwork->connectLobby(nullptr);
  }
  if (lobbyName.isEmpty()) lobbyName = lobbyNetwork->getLobbyPlayerName();
  localSetup.setName(lobbyName);
  // A lobby's game is networked on either side, whatever this client ran
  // before.
  offline = 0;
  if (lobbyNetwork->hosting != 0) {
    // The lobby made this machine the host: a host of its own over a null
    // network for this client and the lobby's session for the others.
    clearNetwork();
    setLocalServer(hostOnThisMachine(String(), lobbyNetwork));
    useNullNetwork();
    joinSession(String(), nullptr);
    localSetup.ready = 1;
  } else {
    setNetwork(lobbyNetwork, String());
    joinSession(String(), nullptr);
  }
  localSetup.setName(lobbyName);
  sendPlayerInfo();
}

// ---- The modes.

void Client::run(std::int32_t mode) {
  if (theWorld != nullptr) theWorld->singlePlayer = 1;
  if (mode == modeJoin) runJoinGame();
  if (mode == modeCampaign) runCampaign();
}

void Client::runSinglePlayer(const String& fileName) {
  createLocalServer();
  if (theWorld != nullptr) theWorld->singlePlayer = 1;
  missionName = fileName;
  localServer->missionName = fileName;
  loadingSavedGame = isSavedGameName(fileName);
  struct Clear {
    ~Clear() { loadingSavedGame = false; }
  } clear;
  if (runScreen(makeDummyGameSetup()) == closeOk) enterMission();
}

void Client::runJoinGame() {
  connectDefault();
  if (runScreen(makeJoinScreen()) != closeOk) return;
  do {
    returnToLobby = 0;
    clearStart();
    resetGame();
    if (localServer != nullptr) localServer->resetLobby();
    if (runScreen(makeLobby()) == closeOk) enterMission();
    if (isClosed()) break;
    showEndScreen(*this);
  } while (returnToLobby != 0 && !isClosed());
  returnToLobby = 0;
}

void Client::runLobbyLaunched(Network* lobbyNetwork) {
  reset();
  createWorld();
  setupLobbySession(lobbyNetwork);
  if (theWorld != nullptr) theWorld->singlePlayer = 1;
  if (runScreen(makeLobby()) == closeOk) enterMission();
  showEndScreen(*this);
}

void Client::runCampaign() {
  createLocalServer();
  Campaign* campaign = theCampaign;
  if (campaign != nullptr && campaign->characters.empty())
    campaign->storeEntity(loadEntityFile(campaignStartCharacter));
  do {
    localServer->resetLobby();
    clearStart();
    resetGame();
    if (campaign == nullptr || campaign->coreMissions.empty()) {
      if (runScreen(makeCampaignWindow()) == closeCancel) return;
    }
    if (campaign == nullptr || campaign->coreMissions.empty()) return;
    missionName = campaign->coreMissions.front();
    localServer->missionName = missionName;
    // Played until this pass ends, however it ends: a mission that fails
    // to start sends its error to the menus, and the games started from
    // there must not take the campaign's party, clock or rules. The exit
    // grids and the encounter asked for this mission are not asked for
    // the next.
    struct MissionInPlay {
      Campaign& campaign;
      explicit MissionInPlay(Campaign& c) : campaign(c) { campaign.missionRunning = true; }
      ~MissionInPlay() {
        campaign.missionRunning = false;
        campaign.exitGridsAtStart = false;
        campaign.pendingEncounters.clear();
      }
    } inPlay(*campaign);
    // The private host starts the mission as it does a single-player one,
    // unless the campaign's map started it already: without a start the
    // mission's files would never be answered and its game screen never
    // advance. A session that ended here goes back to the menus.
    if (startReceived == 0 && runScreen(makeDummyGameSetup()) != closeOk) return;
    enterMission();
    // The player left for the menus: the campaign ends here, its mission
    // unfinished and still the next, and nothing more is loaded behind
    // the menus.
    if (isClosed()) return;
    campaign->coreMissions.erase(campaign->coreMissions.begin());
    if (!campaign->queuedMovie.isEmpty()) {
      soundManager.stopAll();
      auto* movie = new WMovieWindow(nullptr);
      movie->resize(Point(width(), height()));
      addChild(movie);
      movie->setMovies({campaign->queuedMovie});
      runScreen(movie);
      soundManager.playRandomMusic();
      campaign->queuedMovie = String();
    }
  } while (!campaign->coreMissions.empty());
}

// ---- Into the mission.

void Client::enterMission() {
  // Each stage starts only while the session lives: a session that ended
  // (host gone, kicked, the player quit) while the screen before ran goes
  // back to the menus, even when that screen closed as if to go on. A game
  // the host called off before this stage (its start and the call in one
  // poll) is not entered: nobody would send its files.
  if (isClosed() || gameCalledOff != 0 || !addDemoCharacters() || isClosed()) return;
  connectToWorld();
}

bool Client::addDemoCharacters() {
  if (offline != 0) return true;
  ownFiles.clear();
  {
    WKEZStatus progress(nullptr);
    float done = 0.0f;
    for (std::size_t i = 0; i < demoCharacterCount; ++i) {
      if (demoCharacters[i].isNull() || !demoCharacters[i].isValid())
        demoCharacters[i] = loadEntityFile(String(demoCharacterFolder) + demoCharacterFiles[i]);
      done += demoCharacterProgress;
      progress.setProgress(done / (demoCharacterProgress * static_cast<float>(demoCharacterCount)));
    }
  }
  if (runScreen(makeSquadSetup()) == closeOk) return true;
  // No squad, no mission: the lobby again. A started game counts on this
  // player's files: not ready any more, it takes no part, and the others
  // do not wait for them. (A host goes back to its lobby with everyone.)
  returnToLobby = 1;
  if (startReceived != 0 && localServer == nullptr) {
    localSetup.ready = 0;
    sendPlayerInfo();
  }
  return false;
}

void Client::connectToWorld(const std::function<void()>& beforeGameScreen) {
  World* world = theWorld;
  if (world == nullptr) throw XRuntime("mission_connect");
  // The name came from the host: only a path inside the data folders.
  if (!FileManager::isSafeRelativePath(missionName)) throw XRuntime("mission_connect");
  loading = 1;
  {
    WKEZStatus progress(nullptr);
    struct Done {
      std::uint8_t& flag;
      ~Done() { flag = 0; }
    } done{loading};
    // Loading draws from the World's generator (a brain's first look, for
    // one): in a session it starts from the host's seed, which every peer
    // and a recording share, never from this machine's clock.
    if (startReceived != 0) world->random.setSeed(static_cast<std::uint32_t>(startSeed));
    world->loadMission(missionName, true, &progress, loadingSavedGame, loadingSavedGame ? this : nullptr);
  }
  if (!world->setGameSettings(gameSettings, offline == 0)) throw XRuntime("mission_connect");
  for (const LobbyPlayer& player : lobbyPlayers) world->acceptPlayerEntry(player);
  Campaign* const campaign = campaignInPlay();
  if (offline != 0 && !loadingSavedGame && campaign != nullptr) world->moveGameClock(campaign->gameTime);
  sendFiles();
  if (beforeGameScreen) {
    beforeGameScreen();
    // The step may have ended the session: there is no game to show.
    if (isClosed()) return;
  }
  runGameScreen();
  if (campaign != nullptr && theWorld != nullptr) campaign->gameTime = theWorld->gameTime;
}

void Client::runGameScreen() {
  World* world = theWorld;
  if (world == nullptr) return;
  WWindow* screen = makeGameScreen();
  auto* main = dynamic_cast<WGameMain*>(screen);
  if (offline == 0 && main != nullptr) {
    const MapBox& bounds = world->mapManager().bounds;
    main->worldView->centerOn(Vec3{static_cast<float>(bounds.x0 + bounds.x1) * 0.5f * 0.25f, 0.0f,
                                   static_cast<float>(bounds.z0 + bounds.z1) * 0.5f * 0.25f});
    world->showLogMessage("Loading Done... [Observer Mode]", 0, 0, World::worldMessageColour);
    main->showPlayerList(true);
  }
  // A window made after the mission started (a replay hands its files over
  // first) selects a member as the start does.
  if (main != nullptr && missionRunning != 0) main->ensureSelection();
  runScreen(screen);
  missionRunning = 0;
}

void Client::spawnAndStart() {
  World* world = theWorld;
  if (world == nullptr || !world->spawnAll()) throw XRuntime("mission_spawn");
  if (offline != 0 && !lobbyPlayers.empty()) lobbyPlayers.front().setup.spawnChoice = 1;

  const std::vector<File*> none;
  const Campaign* const campaign = campaignInPlay();
  // While a campaign runs its party is the squad.
  auto filesOf = [&](const LobbyPlayer& player) -> const std::vector<File*>& {
    for (const auto& received : receivedFiles)
      if (received.first == player.setup.playerNumber)
        return campaign != nullptr ? campaign->characters : received.second;
    return none;
  };
  // Three passes: every player with both placement options, then the
  // refused with the slot left free, then with the team left free too.
  std::vector<const LobbyPlayer*> waiting;
  for (const LobbyPlayer& player : lobbyPlayers) waiting.push_back(&player);
  const bool options[3][2] = {{true, true}, {false, true}, {false, false}};
  for (const auto& option : options) {
    std::vector<const LobbyPlayer*> refused;
    for (const LobbyPlayer* player : waiting)
      if (!world->spawnPlayer(*player, filesOf(*player), option[0], option[1])) refused.push_back(player);
    waiting = std::move(refused);
  }
  if (!waiting.empty()) {
    const LobbyPlayer& player = *waiting.front();
    reportWarning("client-spawn", __LINE__, "Player %d(%s) was refused spawning by the world",
                  player.setup.playerNumber, player.setup.getName().text());
    throw XRuntime("mission_spawnpl");
  }
  if (!world->assignEntitiesToPlayers()) throw XRuntime("mission_start");
  // The saved game is in place and its characters given out: from here on
  // it plays as any game, and what comes into it (a character read from
  // its file, a spawn) is new, not read back from the save.
  loadingSavedGame = false;
  missionRunning = 1;
}
