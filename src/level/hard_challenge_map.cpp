/*
 * Plays one long level as a chain of rounds. SetUp copies the template, fills lists in which index
 * i belongs to round i, and sets the stage once; after that, arrivals (AddPeople) and deaths
 * (RemovePeople) drive the level. Both compare the round's counters with its entry in
 * targetManCounts and may call RoundDoneCheck, which either advances currentRound and schedules
 * DelayGetHumanReady or ends the level. That delayed step turns the saved figures into the next
 * round's crowd and zeroes the round counters. Once finished_ is set, later arrivals and deaths
 * are ignored until the next SetUp.
 */
#include "level/hard_challenge_map.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "figures/human.h"
#include "level/game_controller.h"
#include "level/level_hud.h"
#include "level/stage_hooks.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/graphics/text_mesh.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(HardChallengeLevelMap);

namespace {

// Moves go to the camera's parent when it has one, otherwise to the camera itself; null without a
// main camera, so callers check.
GameObject* CameraRig() {
  Camera* cam = Camera::Main();
  if (!cam) return nullptr;
  GameObject* rig = cam->Object().Parent();
  return rig ? rig : &cam->Object();
}

void SetText(TextMesh* text, int done, int target) {
  if (text) text->text = std::to_string(done) + "/" + std::to_string(target);
}
}  // namespace

void HardChallengeLevelMap::Fields(FieldVisitor& v) {
  LevelMap::Fields(v);
  v("currentRound", currentRound);
  v("totalSavedManTilNow", totalSavedManTilNow);
  v("totalDeadManTilNow", totalDeadManTilNow);
  v("targetManCounts", targetManCounts);
  v("totalManInLand", totalManInLand);
  v("firstTouch", firstTouch);
}

void HardChallengeLevelMap::Init() {
  if (isInit) return;
  // The base takes the template, the positions and the house; its standing figures are this
  // map's `men` instead of extra house figures.
  const int designed = totalManInHouse;
  LevelMap::Init();
  // The base has just added the standing figures to totalManInHouse: 10 designed with 3 standing
  // became 13. Here they are counted per round by GetTotalManOnTrack, so the designed 10 is put
  // back.
  totalManInHouse = designed;
  men.clear();
  if (GameObject* fixed = tempMap->Find("Static"))
    if (GameObject* humen = fixed->Find("Humen"))
      for (size_t i = 0; i < humen->ChildCount(); ++i)
        if (Human* h = humen->Child(i)->GetComponent<Human>()) men.push_back(h);
  totalManInLand = totalManInHouse;
  // These come from the template, not the working copy, so they stay valid when Clean destroys the
  // copy between runs.
  startPoints.clear();
  if (GameObject* starts = tempMap->Find("StartPoints"))
    for (size_t i = 0; i < starts->ChildCount(); ++i) startPoints.push_back(starts->Child(i));
}

// The lists point into the working copy, so they are rebuilt each time a new copy is made.
void HardChallengeLevelMap::Attach(GameObject* source) {
  LevelMap::Attach(source);
  midPoints.clear();
  boardTexts.clear();
  houseTransforms.clear();
  // The standing figures of this run are those of the working copy.
  men.clear();
  if (GameObject* fixed = content->Find("Static"))
    if (GameObject* humen = fixed->Find("Humen"))
      for (size_t i = 0; i < humen->ChildCount(); ++i)
        if (Human* h = humen->Child(i)->GetComponent<Human>()) men.push_back(h);
  GameObject* mids = content->Find("MidPoints");
  if (!mids) return;
  for (size_t i = 0; i < mids->ChildCount(); ++i) {
    GameObject* mid = mids->Child(i);
    midPoints.push_back(mid);
    TextMesh* board = mid->GetComponentInChildren<TextMesh>(true);
    // A missing board is stored as null, and so is a missing house below, to keep both lists in
    // step with midPoints; SetText and Ignite skip nulls.
    boardTexts.push_back(board);
    SetText(board, 0, i < targetManCounts.size() ? targetManCounts[i] : 0);
    GameObject* house = nullptr;
    // Shows one of the first four house variants at random and hides the others among them; the
    // chosen one is what Ignite later sets on fire.
    if (GameObject* variants = mid->Child(4)) {
      const int n = std::min<int>(4, static_cast<int>(variants->ChildCount()));
      const int pick = n > 0 ? GameRandom().Range(0, n) : -1;
      for (int k = 0; k < n; ++k) variants->Child(static_cast<size_t>(k))->SetActive(k == pick);
      if (pick >= 0) house = variants->Child(static_cast<size_t>(pick));
    }
    houseTransforms.push_back(house);
  }
}

// Replaces the base's set-up instead of extending it. Sequences are stopped first so that a
// delayed round change or camera move of the previous run can't act on the new one; Active() then
// starts a fresh freeze, which brings the time scale back to 1.
void HardChallengeLevelMap::SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) {
  levelData = data;
  listenner = listener;
  StopAllSequences();
  Clean();
  firstTouch = true;
  finished_ = false;
  Init();
  Attach(tempMap);
  currentRound = 0;
  totalSavedManTilNow = totalSavedMan = totalDeadMan = totalDeadManTilNow = 0;
  totalManInLand = totalManInHouse;
  PrepareRound(0);
  Active();
  StageHooks& stage = Stage();
  // The crowd is held back from the vehicle until DelaySetHumanAmbulance lifts this for the last
  // round.
  stage.SetCrowdCanGoToAmbulance(false);
  stage.Ignite();
  stage.SetRopeActive(true);
  if (GameObject* rig = CameraRig()) rig->GetTransform().SetPosition({0, 0, 0});
}

void HardChallengeLevelMap::PrepareRound(int /*round*/) {
  StageHooks& stage = Stage();
  stage.ClearStage();
  stage.SetUpStage(startPos, endPos, totalMan, isStartRight, isEndRight, true, true, false);
  stage.ShowStage();
  stage.SetHouse(houseId);
}

// AddPeople here doesn't set undecidedAfterRescue, so the base's postponed decision stays idle for
// this map.
void HardChallengeLevelMap::Update() {
  LevelMap::Update();
}

void HardChallengeLevelMap::Ignite() {
  if (currentRound < 0 || currentRound >= static_cast<int>(houseTransforms.size())) return;
  GameObject* house = houseTransforms[static_cast<size_t>(currentRound)];
  GameObject* fire = house ? house->Child(0) : nullptr;
  if (!fire) return;
  fire->SetActive(true);
  StartSequence([](GameObject* f) -> Sequence {
    Transform& tr = f->GetTransform();
    tr.SetLocalScale({0, 0, 1});
    // Each frame closes 24% of the gap to full size: 0.24, then 0.4224, and so on, passing 0.99 on
    // the 17th step. The curve alone would not reach 1, hence the final assignment.
    while (tr.LocalScale().x < 0.99f) {
      const float s = tr.LocalScale().x + 0.24f * (1 - tr.LocalScale().x);
      tr.SetLocalScale({s, s, 1});
      co_await NextFrame{};
    }
    tr.SetLocalScale({1, 1, 1});
  }(fire));
}

void HardChallengeLevelMap::ShowBoard() {
  if (currentRound < 0 || currentRound >= Rounds()) return;
  const int target = targetManCounts[static_cast<size_t>(currentRound)];
  if (currentRound < static_cast<int>(boardTexts.size()))
    SetText(boardTexts[static_cast<size_t>(currentRound)], totalSavedMan, target);
  if (LevelHud* hud = LevelHud::Instance()) hud->UpdateTarget(totalSavedMan, target);
}

void HardChallengeLevelMap::AddPeople() {
  if (finished_) return;
  ++totalSavedMan;
  ++totalSavedManTilNow;
  // The round's first arrival lights the mid-point house, or in the last round starts the plane's
  // animation. The game controller hears of arrivals in the last round alone.
  if (currentRound < Rounds() - 1) {
    if (firstTouch) {
      Ignite();
      firstTouch = false;
    }
    ShowBoard();
  } else if (currentRound == Rounds() - 1) {
    if (firstTouch) {
      Stage().PlayVehicle("plane_ani");
      firstTouch = false;
    }
    ShowBoard();
    if (GameController* level = GameController::Instance()) level->AddPeople();
  }
  const int undone = Stage().CrowdUndone();
  if (currentRound >= 0 && currentRound < Rounds()) {
    const int target = targetManCounts[static_cast<size_t>(currentRound)];
    if (totalSavedMan >= target) {
      RoundDoneCheck();
    } else if (undone == 0 && !Stage().AnyHumanMoving()) {
      finished_ = true;
      totalEarnedStar = 0;
      Finish();
    }
  }
}

void HardChallengeLevelMap::RemovePeople() {
  if (finished_) return;
  ++totalDeadMan;
  ++totalDeadManTilNow;
  if (currentRound < 0 || currentRound >= Rounds()) return;
  const int target = targetManCounts[static_cast<size_t>(currentRound)];
  // Fails as soon as the target is out of reach. With 10 in the crowd, 2 still standing in the
  // band and a target of 9, the third death leaves 9 and play goes on; the fourth leaves 8 and
  // ends the level.
  if (totalManInLand + GetTotalManOnTrack() - totalDeadMan < target) {
    finished_ = true;
    totalEarnedStar = 0;
    Finish();
  } else if (totalSavedMan >= target) {
    RoundDoneCheck();
  }
}

// Called with the target already met. Before the last round it may return without effect, and a
// later arrival or death tries again; in the last round the level ends at once with three stars.
void HardChallengeLevelMap::RoundDoneCheck() {
  if (currentRound < Rounds() - 1) {
    // Everyone still on the way belongs to this round: the next waits for them.
    if (!Stage().CrowdSentAll() || Stage().AnyHumanMoving()) return;
    firstTouch = true;
    // The round number moves on now, while the counters are reset only after the delay.
    ++currentRound;
    StartSequence(Later(kRoundChangeDelay, &HardChallengeLevelMap::DelayGetHumanReady));
  } else {
    Stage().PlayVehicle("plane_takeoff_ani");
    finished_ = true;
    totalEarnedStar = 3;
    ++currentRound;
    Finish();
  }
  if (LevelHud* hud = LevelHud::Instance()) hud->UpdateRound(currentRound);
}

Sequence HardChallengeLevelMap::Later(float seconds, void (HardChallengeLevelMap::*step)()) {
  co_await WaitSeconds{seconds};
  (this->*step)();
}

float HardChallengeLevelMap::CameraTarget() const {
  if (currentRound <= 0 || startPoints.empty()) return 0;
  // Round 1 uses start point 0, and rounds beyond the list reuse the last point. A start at y = 2
  // gives 2 - 9.6 = -7.6.
  const size_t i = std::min(static_cast<size_t>(currentRound - 1), startPoints.size() - 1);
  return startPoints[i]->GetTransform().Position().y - kRoundDrop;
}

void HardChallengeLevelMap::DelayGetHumanReady() {
  // currentRound has already advanced, so the mid-point just reached is one below it.
  const size_t done = static_cast<size_t>(currentRound - 1);
  if (done < midPoints.size()) {
    GameObject* mid = midPoints[done];
    if (GameObject* after = mid->Child(5)) after->SetActive(true);
    if (GameObject* before = mid->Child(1)) before->SetActive(false);
  }
  StageHooks& stage = Stage();
  stage.RecreateRope();
  stage.MergeCrowd();
  // Those saved become the crowd of the new round; this must be read before totalSavedMan is
  // cleared. ShowBoard comes last so that it shows 0 against the new target.
  totalManInLand = totalSavedMan;
  totalSavedMan = 0;
  totalDeadMan = 0;
  StartSequence(FollowCamera(CameraTarget()));
  if (IsLastRound())
    StartSequence(Later(kRoundChangeDelay, &HardChallengeLevelMap::DelaySetHumanAmbulance));
  stage.GetAllHumanReady();
  ShowBoard();
}

void HardChallengeLevelMap::DelaySetHumanAmbulance() {
  Stage().SetCrowdCanGoToAmbulance(true);
}

Sequence HardChallengeLevelMap::FollowCamera(float y) {
  GameObject* rig = CameraRig();
  if (!rig) co_return;
  Transform& tr = rig->GetTransform();
  // Works downwards only: each frame covers 30% of the remaining distance, so a drop of 9.6 takes
  // 17 frames to come within 0.03. A rig already at or below y skips the loop and is placed
  // directly.
  while (tr.Position().y - y > 0.03f) {
    Vec3 p = tr.Position();
    p.y = p.y + (y - p.y) * 0.3f;
    p.x = 0;
    tr.SetPosition(p);
    co_await NextFrame{};
  }
  tr.SetPosition({0, y, 0});
}

int HardChallengeLevelMap::GetTotalManOnTrack() const {
  // The band is centred where the camera rests in this round, y = 0 in the first.
  float y0 = 0;
  if (currentRound > 0 && !startPoints.empty()) y0 = CameraTarget();
  int count = 0;
  try {
    for (const Human* h : men) {
      if (!h || h->IsDestroyed() || h->isStartHuman || h->isDead) continue;
      if (std::fabs(h->GetTransform().Position().y - y0) < kBandHalfHeight) ++count;
    }
  } catch (const std::exception& e) {
    LogError("LOI \n{}", e.what());
  }
  return count;
}

}  // namespace tellomi
