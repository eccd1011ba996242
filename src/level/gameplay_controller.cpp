/*
 * Joins the rope, the crowd and the scenery into one stage. SetUp places the map's two ends,
 * creates the rope and the crowd between them and turns the pictures to the right side. Afterwards
 * rope events are passed on to the crowd, and the StageHooks calls of the level side go to the
 * rope or the crowd. Init runs once, on the first SetUp, and finds both partners; until then crowd
 * calls mostly do nothing, while most rope calls fall back on the rope's own instance.
 */
#include "level/gameplay_controller.h"

#include <algorithm>
#include <utility>

#include "figures/human.h"
#include "figures/human_controller.h"
#include "level/game_controller.h"
#include "level/level_hud.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"
#include "rope/rope_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameplayController);

void GameplayController::Fields(FieldVisitor& v) {
  v("ropePrf", ropePrf);
  v("rope", rope);
  v("humanController", humanController);
  v("startPos", startPos);
  v("endPos", endPos);
  v("houseHolder", houseHolder);
  v("currentHouse", currentHouse);
  v("ambulanceSFX", ambulanceSFX);
  v("houseTransform", houseTransform);
  v("ambulanceTransform", ambulanceTransform);
  v("postTransform", postTransform);
  v("boardTransform", boardTransform);
  v("endAni", endAni);
  v("planeObj", planeObj);
  v("ambulanceObj", ambulanceObj);
  v("hospitalObj", hospitalObj);
  v("planeAnim", planeAnim);
  v("isInit", isInit);
}

bool GameplayController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Ignite") return arg.probe || (Ignite(), true);
  if (method == "Show") return arg.probe || (Show(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  if (method == "Clear") return arg.probe || (Clear(), true);
  if (method == "Move") return arg.probe || (Move(), true);
  if (method == "RopeConnected") return arg.probe || (RopeConnected(), true);
  // The only entry here with an argument: the house index comes from the message's integer.
  if (method == "SetHouse") return arg.probe || (SetHouse(arg.i), true);
  return Component::Call(method, arg);
}

void GameplayController::Awake() {
  if (!ClaimInstance()) {
    LogWarn("GameplayController: a second one was created; the first stays");
    // A duplicate leaves before it registers anything, so hooks and rope listener stay with the
    // first one.
    return;
  }
  SetStageHooks(this);
  // The rope may not exist yet at this point; Init sets the listener again.
  if (RopeController* r = RopeController::Instance()) r->SetListener(this);
}

void GameplayController::Start() {
  // The stage shows with a level only: left on, its hold button would show through the dimmed
  // backdrop of any notice opened from home.
  const GameController* level = GameController::Instance();
  // A level may already have been set up before Start runs. Either flag shows that, and hiding
  // then would switch off a stage in use.
  if (!isInit && !(level && level->isInGame)) Hide();
}

void GameplayController::OnDestroy() {
  // A duplicate never claimed the instance, so it must not undo the first one's registrations.
  if (Instance() != this) return;
  // Hooks are cleared only if they are still this object's; a successor that has already put
  // itself in keeps its place. The rope listener below follows the same rule.
  if (HasStageHooks() && &Stage() == this) SetStageHooks(nullptr);
  RopeController* r = rope ? rope : RopeController::Instance();
  if (r && r->Listener() == this) r->SetListener(nullptr);
  ReleaseInstance();
}

void GameplayController::Init() {
  isInit = true;
  rope = RopeController::Instance();
  humanController = HumanController::Instance();
  if (rope) {
    rope->SetListener(this);
    rope->OnStart();
  }
  if (humanController) humanController->OnStart();
  // The first SetUp passes through here too, so it leaves the stage hidden until a later Show().
  Hide();
}

void GameplayController::SetUp(GameObject* mapStart, GameObject* mapEnd, int totalMan,
                               bool isStartRight, bool isEndRight, bool isChallenge, bool isPlane,
                               bool isPremium) {
  if (!isInit) Init();
  // Tested after Init but before anything is placed, so a bad map leaves the previous rope, crowd
  // and scenery as they were.
  if (!mapStart || !mapEnd) {
    LogError("GameplayController: the map has no start or end position");
    return;
  }
  // The markers copy local positions, while the rope below is given world positions of the same
  // two map objects.
  if (startPos) startPos->GetTransform().SetLocalPosition(mapStart->GetTransform().LocalPosition());
  if (endPos) endPos->GetTransform().SetLocalPosition(mapEnd->GetTransform().LocalPosition());
  if (rope)
    rope->Create(mapStart->GetTransform().Position(), mapEnd->GetTransform().Position(),
                 isStartRight);
  if (humanController) humanController->OnCreate(totalMan, isStartRight, isEndRight, isChallenge);

  // The random number is drawn first, so the generator advances once here whether or not a siren
  // sound is set.
  if (GameRandom().Value() > kSirenAbove && !ambulanceSFX.empty())
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(ambulanceSFX, kSirenVolume);

  // The post stands on the side the start house opens to: positive x for right, negative for left.
  if (postTransform)
    postTransform->GetTransform().SetLocalPosition({isStartRight ? kPostX : -kPostX, kPostY, 0});
  // The house pictures open to the right; a house opening left shows them mirrored.
  if (houseTransform)
    houseTransform->GetTransform().SetLocalScale({isStartRight ? 1.f : -1.f, 1, 1});
  // A negative x scale mirrors the pictures. The end marker and the board share it, so they always
  // face the same way.
  const Vec3 endScale{isEndRight ? 1.f : -1.f, 1, 1};
  if (endPos) endPos->GetTransform().SetLocalScale(endScale);
  if (boardTransform) boardTransform->GetTransform().SetLocalScale(endScale);
  // Drops a trigger still pending from the level before, which could otherwise play at the start
  // of this one.
  if (endAni) endAni->ResetTrigger("Trigger");
  SetVehicle(isPlane, isPremium);
}

// Exactly one of the three is chosen, and premium wins over the plane: with both flags set only
// the hospital shows.
void GameplayController::SetVehicle(bool isPlane, bool isPremium) {
  const bool plane = !isPremium && isPlane;
  const bool ambulance = !isPremium && !isPlane;
  if (planeObj) planeObj->SetActive(plane);
  if (ambulanceObj) ambulanceObj->SetActive(ambulance);
  if (hospitalObj) hospitalObj->SetActive(isPremium);
}

void GameplayController::SetHouse(int index) {
  if (houseHolder.empty()) return;
  // Minus one asks for a random house. The result goes through the same range check as a given
  // index.
  if (index == -1) index = GameRandom().Range(0, static_cast<int>(houseHolder.size()));
  // Any other index outside the list is refused before a house is switched off, so the current one
  // stays.
  if (index < 0 || index >= static_cast<int>(houseHolder.size())) {
    LogError("GameplayController: no house {}", index);
    return;
  }
  for (GameObject* house : houseHolder)
    if (house) house->SetActive(false);
  currentHouse = houseHolder[static_cast<size_t>(index)];
  // An empty entry leaves no house showing, and Ignite then does nothing.
  if (!currentHouse) return;
  // The first child is the fire. It is shrunk to nothing before the house is switched on, so no
  // flames show until Ignite.
  if (GameObject* fire = currentHouse->Child(0)) fire->GetTransform().SetLocalScale({0, 0, 0});
  currentHouse->SetActive(true);
}

void GameplayController::Ignite() {
  if (!currentHouse) return;
  if (GameObject* fire = currentHouse->Child(0)) StartSequence(DoIgnite(fire));
}

Sequence GameplayController::DoIgnite(GameObject* fire) {
  Transform& t = fire->GetTransform();
  t.SetLocalScale({0, 0, 0});
  const Vec3 full{1, 1, 1};
  // Each frame closes a fixed share of the remaining gap, so growth slows near the end. With a
  // share of 0.1 the scale would run 0, 0.1, 0.19. The steps only approach 1, hence the threshold
  // and the final jump to full size. Testing x is enough because all three axes grow alike.
  while (t.LocalScale().x < kFireFull) {
    t.SetLocalScale(Vec3::Lerp(t.LocalScale(), full, kFireGrowth));
    co_await NextFrame{};
  }
  t.SetLocalScale(full);
}

Sequence GameplayController::DoShow(Vec3 to, Vec3 /*unused*/) {
  if (!startPos) co_return;
  Clock& clock = GetScene().GetClock();
  float elapsed = 0;
  while (elapsed < 1) {
    Transform& t = startPos->GetTransform();
    t.SetPosition(Vec3::Lerp(t.Position(), to, 0.3f));
    co_await NextFrame{};
    elapsed += clock.DeltaTime();
  }
}

void GameplayController::Show() {
  Object().SetActive(true);
}

void GameplayController::Hide() {
  Object().SetActive(false);
}

void GameplayController::Clear() {
  if (!rope) return;
  rope->Clear();
  if (humanController) humanController->OnClear();
}

void GameplayController::RopeConnected() {
  if (humanController) humanController->OnRopeConnected();
}

void GameplayController::OnRopeDisconnected() {
  if (humanController) humanController->OnRopeDisconnected();
}

void GameplayController::SetLength(float meter, float time) {
  if (LevelHud* ui = LevelHud::Instance()) ui->SetLength(meter, time);
}

// --- StageHooks ------------------------------------------------------------------------------

void GameplayController::HideStage() {
  Hide();
  // Unlike Clear(), this leaves the crowd alone, and it reaches the rope even before Init.
  if (RopeController* r = rope ? rope : RopeController::Instance()) r->Clear();
}

void GameplayController::SetRopeActive(bool active) {
  // The member is null until Init, so the instance stands in for callers that come earlier.
  if (RopeController* r = rope ? rope : RopeController::Instance()) r->active = active;
}

void GameplayController::HoldRopeHint() {
  if (!rope) return;
  // GameController's Update repeats this every frame while the crowd is being moved, so both
  // timers keep restarting from these values.
  rope->idleTimer = 20;
  rope->hideTimer = 0;
}

void GameplayController::OnceOnRopeConnected(std::function<void()> fn) {
  if (RopeController* r = rope ? rope : RopeController::Instance())
    r->RegisterFirstConnectEvent(std::move(fn));
}

void GameplayController::SetCrowdCanGoToAmbulance(bool canGo) {
  if (humanController) humanController->SetHumanAmbulance(canGo);
}

void GameplayController::MoveCrowd() {
  if (humanController) humanController->Move();
}

bool GameplayController::AnyHumanMoving() const {
  // Without a crowd nobody counts as moving, so a held win countdown stays held.
  return humanController && humanController->IsHumenMoving();
}

int GameplayController::HouseFiguresDone() const {
  return humanController ? humanController->GetTotalManWasReach() : 0;
}

void GameplayController::OnceOnCrowdFirstMove(std::function<void()> fn) {
  if (HumanController* crowd = humanController ? humanController : HumanController::Instance())
    crowd->RegisterFirstMoveEvent(std::move(fn));
}

void GameplayController::SetRopeLimit(bool isLimit, float maxLength) {
  RopeController* r = rope ? rope : RopeController::Instance();
  if (!r) return;
  r->isLimitRope = isLimit;
  r->maxRopeLength = maxLength;
}

void GameplayController::RecreateRope() {
  if (RopeController* r = rope ? rope : RopeController::Instance()) r->Create();
}

// Counts figures in play that are active, not waiting for others and not dead: of 5 in play with 2
// waiting and 1 dead, 2 remain.
int GameplayController::CrowdUndone() const {
  if (!humanController) return 0;
  int undone = 0;
  const auto& all = humanController->humen;
  // Only the first totalMan entries are in play, so 20 figures with totalMan 5 give 5. A negative
  // total is raised to 0 first; cast directly to size_t it would become huge and let in the whole
  // list.
  const size_t inPlay = std::min(all.size(), static_cast<size_t>(std::max(0, humanController->totalMan)));
  for (size_t i = 0; i < inPlay; ++i) {
    const Human* h = all[i];
    if (h && h->active && !h->isWaitingForOther && !h->isDead) ++undone;
  }
  return undone;
}

bool GameplayController::CrowdSentAll() const {
  // No crowd counts as all sent, so nobody waits for figures that do not exist.
  return !humanController || humanController->DidRescueAll();
}

std::vector<Human*> GameplayController::KillAllMovingHuman() {
  return humanController ? humanController->KillAllMovingHuman() : std::vector<Human*>{};
}

void GameplayController::ReviveHumen(const std::vector<Human*>& humen) {
  // Time may pass between the killing and the continue, so empty entries and figures destroyed
  // meanwhile are passed over.
  for (Human* h : humen)
    if (h && !h->IsDestroyed()) h->Revive();
}

void GameplayController::MergeCrowd() {
  if (!humanController) return;
  // Merge runs while the old values still stand; only then are the connection flag, the timer and
  // the figure index cleared, so the crowd does not carry on from its old place.
  humanController->Merge();
  humanController->wasConnected = false;
  humanController->loadingTime = 0;
  humanController->currentHuman = 0;
}

void GameplayController::GetAllHumanReady() {
  if (humanController) humanController->GetAllHumanReady();
}

void GameplayController::PlayVehicle(std::string_view animation) {
  // A stage without a plane is skipped silently; only an animation the plane cannot play is
  // logged.
  if (planeAnim && !planeAnim->Play(animation))
    LogWarn("GameplayController: the plane has no animation \"{}\"", animation);
}

}  // namespace tellomi
