/*
 * Runs the crowd of figures for a level: resets them at level start, sends them down a pruned copy
 * of the rope one at a time, and answers questions about who is moving, waiting or done. OnStart
 * must run before OnCreate, because it fills defaultList, from which OnCreate rebuilds humen.
 * OnRopeConnected then takes the path, Move starts a departure when loadingTime has run out, and
 * Update counts that time down. The lists hold plain pointers, so a figure that goes away has to
 * be taken out through Forget.
 */
#include "figures/human_controller.h"

#include <algorithm>
#include <utility>

#include "figures/human.h"
#include "level/game_services.h"
#include "level/gameplay_controller.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"
#include "presentation/vibration.h"
#include "progress/pref_info.h"
#include "rope/rope_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(HumanController);

namespace {

void PlayClip(const std::string& clip, float volume) {
  if (clip.empty()) return;
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(clip, volume);
}

bool Moving(const Human* h) {
  return h && h->active && !h->isDead && h->isMoving;
}

}  // namespace

// Writing the bound as i + 2 < size keeps the unsigned arithmetic from wrapping on an empty or
// short list. With points at x = 0, 0.05, 0.1, 0.15, 0.2 and minLength 0.2, i = 0 removes 0.05, i
// = 1 removes 0.15, and 0, 0.1, 0.2 remain.
void PruneRopePoints(std::vector<Vec2>& p, float minLength) {
  for (size_t i = 0; i + 2 < p.size(); ++i) {
    if (Vec2::Distance(p[i], p[i + 1]) + Vec2::Distance(p[i + 1], p[i + 2]) < minLength)
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
}

void HumanController::Forget(const Human* h) {
  std::erase(humen, h);
  std::erase(wayHumen, h);
  std::erase(defaultList, h);
}

void HumanController::Fields(FieldVisitor& v) {
  v("canPlaySlideSFX", canPlaySlideSFX);
  v("canPlayTingSFX", canPlayTingSFX);
  v("gameplayController", gameplayController);
  v("ropeController", ropeController);
  v("reloadTime", reloadTime);
  v("firedHouse", firedHouse);
  v("wasConnected", wasConnected);
  v("loadingTime", loadingTime);
  v("humen", humen);
  v("wayHumen", wayHumen);
  v("currentHuman", currentHuman);
  v("speed", speed);
  v("positions", positions);
  v("slideSFX", slideSFX);
  v("tingSFX", tingSFX);
  v("totalMan", totalMan);
  v("skinID", skinID);
  v("defaultList", defaultList);
}

// With arg.probe set the || stops early, so the caller learns that the name is known and nothing
// runs. The two Reset names must match the strings given to Invoke in PlaySlideSFX and
// PlayTingSFX.
bool HumanController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ResetSlideSFX") return arg.probe || (ResetSlideSFX(), true);
  if (method == "ResetTingSFX") return arg.probe || (ResetTingSFX(), true);
  if (method == "Move") return arg.probe || (Move(), true);
  return Component::Call(method, arg);
}

void HumanController::Awake() {
  if (!ClaimInstance()) LogWarn("HumanController: a second one was created; the first stays");
}

void HumanController::OnDestroy() {
  ReleaseInstance();
}

// The countdown stands still while the rope is disconnected. It may end slightly below zero, which
// is why Move tests for <= 0.
void HumanController::Update() {
  if (wasConnected && loadingTime > 0) loadingTime -= GetScene().GetClock().DeltaTime();
}

size_t HumanController::InPlay() const {
  return std::min(humen.size(), static_cast<size_t>(std::max(totalMan, 0)));
}

// --- set-up ----------------------------------------------------------------------------------

void HumanController::OnStart() {
  gameplayController = GameplayController::Instance();
  ropeController = RopeController::Instance();
  wasConnected = false;
  humen.clear();
  if (firedHouse) {
    for (GameObject* child : firedHouse->Children()) {
      Human* h = child->GetComponent<Human>();
      if (!h) continue;
      humen.push_back(h);
      h->OnStart();
    }
  }
  // This snapshot is the house's own crowd. Merge later grows humen, and OnCreate goes back to
  // this list.
  defaultList = humen;
}

void HumanController::OnCreate(int count, bool isRight, bool isEndRight, bool isChallenge) {
  totalMan = count;
  wayHumen.clear();
  wasConnected = false;
  loadingTime = 0;
  currentHuman = 0;
  humen = defaultList;
  if (static_cast<size_t>(std::max(count, 0)) > humen.size())
    LogError("HumanController: the level asks for {} figures, the house holds {}", count,
             humen.size());
  const size_t inPlay = InPlay();
  Random& rnd = GameRandom();
  for (size_t i = 0; i < inPlay; ++i) {
    // The two ranges mirror each other around x = 0, so the figures stand on the matching side for
    // either direction.
    const float x = isRight ? rnd.Range(-1.5f, 0.9f) : rnd.Range(-0.9f, 1.5f);
    humen[i]->SetUp({x, 0, 0}, isRight, isEndRight, isChallenge);
  }
  for (size_t i = inPlay; i < humen.size(); ++i) humen[i]->Hide();
  skinID = PrefInfo::GetHumanSkinID();
  ChangeSkin(skinID);
}

void HumanController::ChangeSkin(int id) {
  skinID = id;
  // Variants cycle through 1..7 by position: index 0 gets 1, index 6 gets 7, index 7 gets 1 again.
  // Hidden figures are dressed too.
  for (size_t i = 0; i < humen.size(); ++i)
    humen[i]->SetSkin(id, static_cast<int>(i % kSkinVariants) + 1);
  // The home screen's figures wear the same skin.
  game_services::SkinChanged();
}

// --- the rope --------------------------------------------------------------------------------

void HumanController::OnRopeConnected() {
  wasConnected = true;
  if (!ropeController) ropeController = RopeController::Instance();
  positions = ropeController ? ropeController->GetRopePositions() : std::vector<Vec2>{};
  PruneRopePoints(positions, kPruneLength);
}

void HumanController::OnClear() {
  wasConnected = false;
  loadingTime = 0;
  currentHuman = 0;
}

void HumanController::Move() {
  if (loadingTime <= 0 && wasConnected) HumanSwap();
}

// A dead figure is passed over without setting loadingTime, so the next call to Move can send the
// one after it at once. currentHuman advances in both cases.
void HumanController::HumanSwap() {
  if (currentHuman >= totalMan || currentHuman >= static_cast<int>(humen.size())) return;
  Human* h = humen[static_cast<size_t>(currentHuman)];
  if (!h->isDead) {
    loadingTime = reloadTime;
    Vibration::Vibrate(kVibrationMs);
    PlaySlideSFX();
    h->Swap(positions);
    if (callback) {
      // Cleared first: the callback may register the next one.
      auto fn = std::move(callback);
      callback = nullptr;
      fn();
    }
  }
  ++currentHuman;
}

// --- sounds ----------------------------------------------------------------------------------

void HumanController::PlaySlideSFX() {
  if (!canPlaySlideSFX) return;
  canPlaySlideSFX = false;
  PlayClip(slideSFX, 0.6f);
  Invoke("ResetSlideSFX", kSlideSfxGap);
}

void HumanController::PlayTingSFX() {
  if (!canPlayTingSFX) return;
  canPlayTingSFX = false;
  PlayClip(tingSFX, 0.6f);
  Invoke("ResetTingSFX", kTingSfxGap);
}

// --- queries ---------------------------------------------------------------------------------

bool HumanController::IsHumenMoving() const {
  const size_t inPlay = InPlay();
  for (size_t i = 0; i < inPlay; ++i)
    if (Moving(humen[i])) {
      LogDebug("VAN DANG DU {}", humen[i]->Object().Name());
      return true;
    }
  for (const Human* h : wayHumen)
    if (Moving(h)) {
      LogDebug("VAN DANG DU {}", h->Object().Name());
      return true;
    }
  return false;
}

// Goes through all of humen rather than the first totalMan, and relies on active to leave out
// hidden figures. Figures in wayHumen are not looked at, and an empty list gives true.
bool HumanController::DidRescueAll() const {
  for (const Human* h : humen) {
    if (h && h->active && !h->isDead && h->isStartHuman && h->isWaiting && !h->wasReach &&
        !h->isWaitingForOther) {
      LogDebug("->>>>>>>>>>>>> VAN CON");
      return false;
    }
  }
  LogDebug("->>>>>>>>>>>>> DA HET");
  return true;
}

// Arrival is read from isWaitingForOther, not from wasReach. GetTotalManInHouse subtracts this
// count from totalMan, so a change here shifts that answer too.
int HumanController::GetTotalManWasReach() const {
  int count = 0;
  const size_t inPlay = InPlay();
  for (size_t i = 0; i < inPlay; ++i) {
    const Human* h = humen[i];
    if (h->active && (h->isWaitingForOther || h->isDead)) {
      LogDebug("{}", h->Object().Name());
      ++count;
    }
  }
  return count;
}

// Unlike Moving, this count does not test isDead.
int HumanController::GetTotalMovingMan() const {
  int count = 0;
  const size_t inPlay = InPlay();
  for (size_t i = 0; i < inPlay; ++i)
    if (humen[i]->active && humen[i]->isMoving) ++count;
  for (const Human* h : wayHumen)
    if (h->active && h->isMoving) ++count;
  return count;
}

std::vector<Human*> HumanController::KillAllMovingHuman() {
  std::vector<Human*> killed;
  const size_t inPlay = InPlay();
  for (size_t i = 0; i < inPlay; ++i)
    if (Moving(humen[i])) killed.push_back(humen[i]);
  for (Human* h : wayHumen)
    if (Moving(h)) killed.push_back(h);
  // Collected first: a death can finish the level, which must not change the lists under us.
  for (Human* h : killed) h->KillHuman();
  return killed;
}

void HumanController::SetHumanAmbulance(bool canGo) {
  for (Human* h : humen) h->canGoToAmbulance = canGo;
}

// --- between hardest-challenge stages --------------------------------------------------------

void HumanController::Merge() {
  const size_t at = InPlay();
  humen.insert(humen.begin() + static_cast<std::ptrdiff_t>(at), wayHumen.begin(), wayHumen.end());
  totalMan = static_cast<int>(humen.size());
  wayHumen.clear();
}

void HumanController::GetAllHumanReady() {
  LogDebug("GET ALL HUMAN READY");
  totalMan = 0;
  for (Human* h : humen) {
    if (!h->active) continue;
    h->isWaiting = true;
    h->isWaitingForOther = false;
    h->wasReach = false;
    ++totalMan;
  }
}

// One callback is held at a time, so registering again replaces a pending one.
void HumanController::RegisterFirstMoveEvent(std::function<void()> fn) {
  LogDebug("RECORD FIRST MOVE2");
  callback = std::move(fn);
}

}  // namespace tellomi
