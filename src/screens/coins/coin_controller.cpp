/*
 * Flies coin icons along a quadratic Bézier curve into a counter and adds them to the level
 * controller's totalCoin as they land. ActiveEffect arms a burst, Update launches its icons one by
 * one through MoveCoin, and the Coin on point2 hides each arrival and counts it. An icon's active
 * flag therefore tells flying from landed, and OnDisable relies on that to settle a burst cut
 * short. The two followers convert between screen and world positions so that the flight and the
 * interface line up.
 */
#include "screens/coins/coin_controller.h"

#include <algorithm>
#include <string>

#include "flow/controller.h"
#include "level/game_controller.h"
#include "platform/animation/animator.h"
#include "platform/animation/particles.h"
#include "platform/animation/tween.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/view/camera.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"
#include "screens/shop_panel.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(CoinController);
TELLOMI_REGISTER_COMPONENT(Coin);
TELLOMI_REGISTER_COMPONENT(Node);
TELLOMI_REGISTER_COMPONENT(Noticoin);
TELLOMI_REGISTER_COMPONENT(FollowUiElement);
TELLOMI_REGISTER_COMPONENT(FollowWorldObject);

namespace {

constexpr const char* kCoinTag = "CoinUI";

Vec3 WorldOf(const GameObject* o) {
  return o ? o->GetTransform().Position() : Vec3{};
}

}  // namespace

// --- CoinController ---

void CoinController::Fields(FieldVisitor& v) {
  v("point0", point0);
  v("point1", point1);
  v("point2", point2);
  v("numPoint", numPoint);
  v("time", time);
  v("listCoin", listCoin);
  v("timeDelay", timeDelay);
  v("numberOfCoin", numberOfCoin);
  v("move", move);
  v("timeMoveCoin", timeMoveCoin);
  v("currentCoint", currentCoint);
}

void CoinController::Awake() {
  if (!ClaimInstance()) LogWarn("CoinController: a second one was created; the first stays");
  position.assign(size_t(std::max(numPoint, 1)), Vec3{});
}

void CoinController::OnDestroy() {
  ReleaseInstance();
}

Vec3 CoinController::CalculateQuadraticBeziedPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2) {
  const float u = 1 - t;
  return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

// Samples start at t = 1/n, not 0: with 50 points the first lies at 0.02 and the last at exactly
// 1, which is point2 itself. A missing point object counts as the world origin.
void CoinController::CalculatePath() {
  const int n = std::max(numPoint, 1);
  position.resize(size_t(n));
  const Vec3 p0 = WorldOf(point0), p1 = WorldOf(point1), p2 = WorldOf(point2);
  for (int i = 1; i <= n; ++i)
    position[size_t(i - 1)] =
        CalculateQuadraticBeziedPoint(static_cast<float>(i) / static_cast<float>(n), p0, p1, p2);
}

void CoinController::SetCounter(GameObject* counter, ui::Text* text) {
  if (!point2) return;
  if (auto* follow = point2->GetComponent<FollowUiElement>()) {
    follow->target = counter;
    // Following at once, not at the next Update, lets a coin launched in this frame already aim at
    // the new counter.
    follow->Follow();
  }
  if (auto* arrival = point2->GetComponent<Coin>()) arrival->coinText = text;
}

void CoinController::OnDisable() {
  // Cut short by the panel hiding: what was still to land counts at once, so the counter ends
  // where the whole burst would have and no coin lands later in the next panel's count.
  int unlanded = move ? numberOfCoin - currentCoint : 0;
  move = false;
  currentCoint = 0;
  TweenRunner* tweens = GetScene().System<TweenRunner>();
  for (GameObject* coin : listCoin) {
    // Landed icons were hidden by Arrive, so only those in the air pass. With 10 coins, 6 launched
    // and 4 of them landed, 4 unlaunched plus 2 flying make 6 to count.
    if (!coin || !coin->ActiveSelf()) continue;
    ++unlanded;
    if (tweens) tweens->KillAll(coin);
    coin->GetTransform().SetLocalPosition({0, 0, 0});
    coin->SetActive(false);
  }
  if (unlanded <= 0 || !point2) return;
  if (Coin* arrival = point2->GetComponent<Coin>()) arrival->Count(unlanded);
}

// Only arms the burst; Update does the launching. With 15 icons a call for 40 flies 15, and the
// other 25 are not added here.
void CoinController::ActiveEffect(int coin) {
  // A burst past the icons would index beyond them; zero coins would never end.
  const int count = std::min(coin, static_cast<int>(listCoin.size()));
  if (count <= 0) return;
  numberOfCoin = count;
  move = true;
}

void CoinController::Update() {
  if (!move) return;
  const double now = GetScene().GetClock().Time();
  // timeMoveCoin is the earliest time for the next launch and outlives a burst. At most one icon
  // leaves per frame, so a frame longer than timeDelay stretches the spacing.
  if (!(now > timeMoveCoin)) return;
  MoveCoin(currentCoint);
  timeMoveCoin = static_cast<float>(now + timeDelay);
  ++currentCoint;
  if (currentCoint >= numberOfCoin) {
    currentCoint = 0;
    move = false;
  }
}

void CoinController::MoveCoin(int x) {
  if (x < 0 || x >= static_cast<int>(listCoin.size()) || !listCoin[size_t(x)]) return;
  GameObject* coin = listCoin[size_t(x)];
  CalculatePath();
  coin->SetActive(true);
  TweenRunner& tweens = TweenRunner::Of(GetScene());
  tweens.KillAll(coin);
  tweens.MovePath(coin, position, time);
}

// --- Coin ---

void Coin::Fields(FieldVisitor& v) {
  v("coinText", coinText);
  v("listCoin", listCoin);
  v("anim", anim);
}

void Coin::OnTriggerEnter2D(Collider2D* other) {
  if (!other || !other->Object().CompareTag(kCoinTag)) return;
  Arrive(other->Object());
}

void Coin::Arrive(GameObject& coin) {
  if (ParticleController* sparkles = ParticleController::Instance();
      sparkles && sparkles->coinParticle)
    sparkles->ActiveCoinParticle();
  else if (ParticleSystem* burst = Object().GetComponentInChildren<ParticleSystem>())
    burst->Play();
  // The flight is stopped before the reset, or its tween could move the icon again. Hiding the
  // icon marks it as landed for CoinController::OnDisable.
  TweenRunner::Of(GetScene()).KillAll(&coin);
  coin.GetTransform().SetLocalPosition({0, 0, 0});
  coin.SetActive(false);
  Count(1);
  if (SoundManager* sound = SoundManager::Instance()) sound->Coin();
}

// Changes the level's running total and its text; the stored balance is not written here. Without
// a GameController nothing is counted.
void Coin::Count(int coins) {
  if (GameController* level = GameController::Instance()) {
    level->totalCoin += coins;
    if (coinText) coinText->text = std::to_string(level->totalCoin);
  }
}

// --- Node ---

void Node::Fields(FieldVisitor& v) {
  v("start1", start1);
  v("start2", start2);
  v("start3", start3);
  v("end1", end1);
  v("end2", end2);
  v("end3", end3);
  v("numPoint", numPoint);
  v("time", time);
}

void Node::Awake() {
  CalculatePath(GameRandom().Range(-2.0f, 2.0f));
  TweenRunner::Of(GetScene()).MovePath(&Object(), position, time);
}

// The markers give only their local x; the heights come from r with alternating signs, so r = 2
// gives 2, -2, 2 for the first curve and -2, 2, -2 for the second.
void Node::CalculatePath(float r) {
  auto x = [](const GameObject* o) { return o ? o->GetTransform().LocalPosition().x : 0.0f; };
  const int n = std::max(numPoint, 1);
  position.assign(size_t(2 * n), Vec3{});
  const Vec3 a0{x(start1), r, 1}, a1{x(start2), -r, 1}, a2{x(start3), r, 1};
  for (int l = 1; l <= n; ++l)
    position[size_t(l - 1)] = CoinController::CalculateQuadraticBeziedPoint(
        static_cast<float>(l) / static_cast<float>(n), a0, a1, a2);
  // The second half runs past the end of its curve, along the curve's extension.
  const Vec3 b0{x(end1), -r, 1}, b1{x(end2), r, 1}, b2{x(end3), -r, 1};
  // Here t goes from above 1 to 2: with n = 50, k = 51 gives 1.02 and k = 100 gives 2, where the
  // weights are 1, -4 and 4. The last height is thus -9r, or -18 for r = 2.
  for (int k = n + 1; k <= 2 * n; ++k)
    position[size_t(k - 1)] = CoinController::CalculateQuadraticBeziedPoint(
        static_cast<float>(k) / static_cast<float>(n), b0, b1, b2);
}

// --- Noticoin ---

bool Noticoin::Call(std::string_view method, const MessageArg& arg) {
  // A probe only asks whether the name is known and gets true without the method running.
  if (method == "OnClose") return arg.probe || (OnClose(), true);
  return PanelInterface::Call(method, arg);
}

void Noticoin::OnClose() {
  if (Controller* app = Controller::Instance(); app && app->shopPanel)
    app->shopPanel->OnClickCoinBtn();
  Object().SetActive(false);
}

void Noticoin::ClosePanel() {
  Object().SetActive(false);
}

// --- FollowUiElement ---

void FollowUiElement::Fields(FieldVisitor& v) {
  v("target", target);
  v("offset", offset);
}

void FollowUiElement::Follow() {
  if (!target) return;
  const auto* rect = target->GetComponent<ui::RectTransform>();
  const Camera* cam = Camera::Main();
  if (!rect || !cam) return;
  const Vec2 world = cam->ScreenToWorld(rect->ScreenCenter()) + offset;
  Transform& t = Object().GetTransform();
  t.SetPosition({world.x, world.y, t.Position().z});
}

}  // namespace tellomi

namespace tellomi {

void FollowWorldObject::Follow() {
  const bool shown = target && target->ActiveInHierarchy();
  // The picture's own object stays active so that it keeps following.
  if (auto* image = Object().GetComponent<ui::Image>()) image->SetEnabled(shown);
  auto* rect = Object().GetComponent<ui::RectTransform>();
  const Camera* cam = Camera::Main();
  if (!shown || !rect || !cam) return;
  GameObject* parent = Object().Parent();
  const auto* parentRect = parent ? parent->GetComponent<ui::RectTransform>() : nullptr;
  if (!parentRect) return;
  const ui::UiNode node = parentRect->Node();
  const Vec2 units = node.space.ToUnits(cam->WorldToScreen(target->GetTransform().Position2D()));
  // With both anchors on the parent's origin corner, anchoredPosition counts from there, so the
  // parent's own offset is taken off: a target at 500 units in a parent starting at 200 lands at
  // 300.
  rect->anchorMin = rect->anchorMax = {0, 0};
  rect->anchoredPosition = units - Vec2{node.rect.x, node.rect.y};
}

}  // namespace tellomi
