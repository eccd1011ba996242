/*
 * Runs a single level and decides its result. The map's first child is an inactive template:
 * Attach clones it into content, the copy in play, and MakeClone keeps an inactive snapshot of
 * content that ReverseStep can bring back. SetUp orders this as Clean, Init, Attach and then the
 * shared stage. AddPeople and RemovePeople count rescues and deaths, and Finish reports the stars
 * to the listener once the outcome is settled.
 */
#include "level/level_map.h"

#include <string>

#include "level/game_controller.h"
#include "level/level_flow.h"
#include "level/level_rules.h"
#include "level/stage_hooks.h"
#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "progress/pref_values.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(LevelMap);

void LevelMap::Fields(FieldVisitor& v) {
  v("totalManOrigin", totalManOrigin, kCountRange);
  v("totalSavedMan", totalSavedMan, kCountRange);
  v("totalDeadMan", totalDeadMan, kCountRange);
  v("totalManInHouse", totalManInHouse, kCountRange);
  v("totalManRequire", totalManRequire, kCountRange);
  v("totalManMax", totalManMax, kCountRange);
  v("content", content);
  v("tempMap", tempMap);
  v("cloneMap", cloneMap);
  v("dynamicObj", dynamicObj);
  v("dynamicContent", dynamicContent);
  v("cloneDynamicObj", cloneDynamicObj);
  v("isInit", isInit);
  v("isAttached", isAttached);
  v("totalEarnedStar", totalEarnedStar);
  v("levelSub", levelSub);
  v("isTut", isTut);
  v("startPos", startPos);
  v("endPos", endPos);
  v("isStartRight", isStartRight);
  v("isEndRight", isEndRight);
  v("tutHolder", tutHolder);
  v("houseId", houseId);
  v("totalMan", totalMan, kCountRange);
  v("t", t);
  v("cleaning", cleaning);
}

// A probe asks merely whether the method exists: it gets true and nothing runs. Otherwise the
// comma expression runs the method and yields true.
bool LevelMap::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Finish") return arg.probe || (Finish(), true);
  if (method == "HideLevel") return arg.probe || (HideLevel(), true);
  if (method == "OnClean") return arg.probe || (OnClean(), true);
  if (method == "MakeClone") return arg.probe || (MakeClone(), true);
  return Component::Call(method, arg);
}

void LevelMap::Update() {
  // The last rescue came while a figure still moved: decide once everything has come to rest,
  // or the level would never report.
  if (undecidedAfterRescue && !Stage().AnyHumanMoving()) {
    undecidedAfterRescue = false;
    // Undecided figures are neither saved nor dead, standing ones included; onTheirWay counts the
    // house figures not yet done. When all 10 from the house are done but one of 3 standing
    // figures remains, the values are 1 and 0, and the level ends with no stars.
    const int undecided = totalManInHouse - totalSavedMan - totalDeadMan;
    const int onTheirWay = totalMan - Stage().HouseFiguresDone();
    if (undecided >= 1 && onTheirWay == 0) {
      totalEarnedStar = 0;
      Finish();
    }
  }
  // Development shortcut: win the level at once.
  InputSystem* input = InputSystem::Of(GetScene());
  if (input && input->GetKeyDown(Key::C)) {
    totalEarnedStar = 3;
    Finish();
  }
}

// Takes the pointer by reference and clears it, so a repeated Drop does nothing.
void LevelMap::Drop(GameObject*& object) {
  if (object) GetScene().Destroy(object);
  object = nullptr;
}

void LevelMap::Clean() {
  Drop(content);
  Drop(dynamicContent);
  Drop(cloneMap);
  // The snapshot's moving parts go with it; left alone they would pile up under the map.
  Drop(cloneDynamicObj);
  isAttached = false;
  cleaning = true;
}

void LevelMap::TakeTemplate() {
  if (tempMap) return;
  // The template must stay the first child. Copies are made from it and it remains hidden itself;
  // its moving parts are switched off too, and Attach turns them on in the copy.
  tempMap = Object().Child(0);
  if (!tempMap) throw ContentError(Object().Path() + ": LevelMap: the map has no template child");
  tempMap->SetActive(false);
  dynamicObj = tempMap->Find("Dynamic");
  if (dynamicObj) dynamicObj->SetActive(false);
}

void LevelMap::Init() {
  if (isInit) return;
  isInit = true;
  // Both counts are taken before the standing figures are added below: with 10 in the house and 3
  // standing, totalMan stays 10 while totalManInHouse becomes 13.
  totalManOrigin = totalManInHouse;
  totalMan = totalManInHouse;
  const int houses = Stage().HouseCount();
  if (houses > 0) houseId = GameRandom().Range(0, houses);
  TakeTemplate();
  GameObject* fixed = tempMap->Find("Static");
  if (!fixed) throw ContentError(tempMap->Path() + ": LevelMap: the template has no \"Static\"");
  if (GameObject* humen = fixed->Find("Humen"))
    totalManInHouse += static_cast<int>(humen->ChildCount());
  startPos = fixed->Find("StartPosition");
  endPos = fixed->Find("EndPosition");
  tutHolder = Object().Find("Tut");
  if (!dynamicObj) {
    // The working copy's first child is taken as its moving parts, so the stand-in goes first.
    dynamicObj = GetScene().CreateObject("Dynamic", tempMap);
    dynamicObj->SetAsFirstSibling();
    dynamicObj->SetActive(false);
  }
}

void LevelMap::Attach(GameObject* source) {
  TakeTemplate();
  if (!source) source = tempMap;
  // The counter t gives successive copies distinct names: map0, map1 and so on.
  content = CloneObject(source, &Object(), "map" + std::to_string(t));
  dynamicContent = content->Child(0);
  if (dynamicContent) dynamicContent->SetActive(true);
  ++t;
  content->SetActive(true);
  isAttached = true;
}

// Clean runs before Attach, which overwrites content and would otherwise leave the old copy under
// the map.
void LevelMap::SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) {
  undecidedAfterRescue = false;
  levelData = data;
  listenner = listener;
  Clean();
  Init();
  Attach(tempMap);
  totalSavedMan = 0;
  totalDeadMan = 0;
  // Without a registered flow there is no chapter to look up, so the level is not premium.
  const bool premium =
      HasLevelFlow() && ReadInt(KeyOf(PrefId::ChapterPremium, Flow().CurrentChapter())) == 1;
  StageHooks& stage = Stage();
  stage.ClearStage();
  stage.SetUpStage(startPos, endPos, totalMan, isStartRight, isEndRight, false, false, premium);
  stage.ShowStage();
  stage.SetHouse(houseId);
  stage.Ignite();
  stage.SetRopeActive(true);
  stage.SetCrowdCanGoToAmbulance(true);
  Active();
  if (isTut) SubscribeTutorial();
}

// The first hint shows until the rope connects, the second from then until the crowd first moves.
// The callbacks run later, so they test tutHolder again.
void LevelMap::SubscribeTutorial() {
  if (tutHolder) {
    if (GameObject* first = tutHolder->Child(0)) first->SetActive(true);
    if (GameObject* second = tutHolder->Child(1)) second->SetActive(false);
  }
  Stage().OnceOnRopeConnected([this] {
    if (!tutHolder) return;
    if (GameObject* first = tutHolder->Child(0)) first->SetActive(false);
    if (GameObject* second = tutHolder->Child(1)) second->SetActive(true);
  });
  Stage().OnceOnCrowdFirstMove([this] {
    if (!tutHolder) return;
    if (GameObject* first = tutHolder->Child(0)) first->SetActive(false);
    if (GameObject* second = tutHolder->Child(1)) second->SetActive(false);
  });
}

void LevelMap::Active() {
  Object().SetActive(true);
  StartSequence(StartFreeze());
}

void LevelMap::Deactive() {
  Object().SetActive(false);
}

Sequence LevelMap::StartFreeze() {
  Clock& clock = GetScene().GetClock();
  clock.SetTimeScale(0);
  // The wait must use real time: with the time scale at 0, scaled time stands still and the freeze
  // would not end.
  co_await WaitRealSeconds{LevelRules::LEVEL_WAIT_TIME};
  clock.SetTimeScale(1);
}

// With 6 required and a maximum of 8, saving 6 gives one star, 7 two and 8 three; fewer than 6
// gives -1. When both numbers are equal, reaching them gives three stars on a rescue but one when
// a death settles the level.
int LevelMap::StarRule(bool onRescue) const {
  const int s = totalSavedMan;
  const int q = totalManRequire;
  const int m = totalManMax;
  if (s < q) return -1;
  if (s == q) return onRescue && q == m ? 3 : 1;
  return s >= m ? 3 : 2;
}

void LevelMap::AddPeople() {
  ++totalSavedMan;
  undecidedAfterRescue = false;
  GameController* level = GameController::Instance();
  if (level && level->ui) level->ui->UpdateTarget(totalSavedMan, totalManRequire);
  if (level) level->AddPeople();

  const int undecided = totalManInHouse - totalSavedMan - totalDeadMan;
  const int onTheirWay = totalMan - Stage().HouseFiguresDone();
  if (onTheirWay == 0 && undecided == 0) {
    // With nobody undecided, saved equals total minus dead. If that is below the requirement, the
    // last death already met the failure test in RemovePeople and was reported there.
    if (totalSavedMan < totalManRequire) return;
    totalEarnedStar = StarRule(true);
    Finish();
  } else if (undecided >= 1 && onTheirWay == 0) {
    // Figures are left that can no longer come.
    if (Stage().AnyHumanMoving()) {
      // A moving figure may still change the counts, so Update decides once all are at rest.
      undecidedAfterRescue = true;
      return;
    }
    totalEarnedStar = 0;
    Finish();
  }
}

void LevelMap::RemovePeople() {
  ++totalDeadMan;
  // Fails as soon as the requirement is out of reach: of 13 figures with 10 required, the fourth
  // death leaves 9.
  if (totalManInHouse - totalDeadMan < totalManRequire) {
    totalEarnedStar = 0;
    Finish();
    return;
  }
  if (totalSavedMan < totalManRequire) return;
  // The stars are stored now but reported only when each figure is saved or dead, so later rescues
  // can still raise them.
  totalEarnedStar = StarRule(false);
  if (totalSavedMan + totalDeadMan >= totalManInHouse) Finish();
}

void LevelMap::Finish() {
  // Clearing the flag keeps Update from reporting the same level a second time.
  undecidedAfterRescue = false;
  if (listenner) listenner->OnFinished(this, totalEarnedStar, false);
}

void LevelMap::HideLevel() {
  Drop(content);
  // The moving parts are a child of content and go with it, so only the pointer is cleared.
  dynamicContent = nullptr;
  Stage().HideStage();
  Object().SetActive(false);
}

// Only one snapshot is kept. The old one goes first, so a call without a working copy leaves none.
void LevelMap::MakeClone() {
  Drop(cloneMap);
  Drop(cloneDynamicObj);
  if (!content) return;
  cloneMap = CloneObject(content, &Object(), content->Name());
  cloneMap->SetActive(false);
  // The snapshot's moving parts are its own first child; a second copy of them beside it
  // would come back as a duplicate on restoring.
  cloneDynamicObj = cloneMap->Child(0);
}

// The current copy is dropped even when there is no snapshot; false then means that the map has no
// content left.
bool LevelMap::ReverseStep() {
  Drop(content);
  dynamicContent = nullptr;
  if (!cloneMap) {
    cloneDynamicObj = nullptr;
    return false;
  }
  content = cloneMap;
  content->SetName("REVERSE MAP ");
  content->SetActive(true);
  dynamicContent = cloneDynamicObj;
  if (dynamicContent) {
    dynamicContent->SetName("REVERSE DYNAMIC ");
    dynamicContent->SetActive(true);
  }
  // The snapshot is now the working copy itself, so it serves once; going back again needs a new
  // MakeClone. Clearing the pointers also keeps a later Drop from destroying it through them.
  cloneMap = nullptr;
  cloneDynamicObj = nullptr;
  StartSequence(StartFreeze());
  return true;
}

}  // namespace tellomi
