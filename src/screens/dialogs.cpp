/*
 * Runs the dialogs laid over the game: a message box in several variants, the message before the
 * next level, the rating dialog with its thanks, and the exit question. Showing one activates its
 * object. Closing with an animation goes through StartClosing, and when that returns false the
 * dialog's own closing method runs directly. Button actions can arrive by name through Call. The
 * two message panels turn the controller's canBack off when they are enabled.
 */
#include "screens/dialogs.h"

#include <algorithm>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "platform/app/quit_request.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/window/open_url.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/challenge_menu.h"
#include "screens/framework/panel.h"
#include "screens/game_over_panels.h"
#include "screens/home_controller.h"
#include "screens/screen_services.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(MessageController);
TELLOMI_REGISTER_COMPONENT(MessagePanel);
TELLOMI_REGISTER_COMPONENT(RatePanel);
TELLOMI_REGISTER_COMPONENT(ThankPanel);
TELLOMI_REGISTER_COMPONENT(Exit);

namespace {

bool ThreeStarOfferShowing(const Controller* app) {
  return app && app->get3StarPanel && app->get3StarPanel->Object().ActiveInHierarchy();
}

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

}  // namespace

void MessageController::Fields(FieldVisitor& v) {
  v("title", title);
  v("message", message);
  v("titleText", titleText);
  v("messageText", messageText);
  v("messageText2", messageText2);
  v("playText", playText);
  v("okBtn1", okBtn1);
  v("okBtn2", okBtn2);
  v("playBtn", playBtn);
  v("shopBtn", shopBtn);
  v("previewSkinImg", previewSkinImg);
  v("previewSprites", previewSprites);
  // The variant travels through the visitor as an int and is clamped on the way back, so a value
  // of 7 becomes 3.
  int shown = static_cast<int>(variant);
  v("variant", shown);
  variant = static_cast<Variant>(std::clamp(shown, 0, 3));
  v("skinID", skinID);
}

bool MessageController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickOkButton") return arg.probe || (OnClickOkButton(), true);
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  if (method == "OpenShop") return arg.probe || (OpenShop(), true);
  if (method == "PlayNormalMode") return arg.probe || (PlayNormalMode(), true);
  return PanelInterface::Call(method, arg);
}

void MessageController::OnEnable() {
  if (Controller* app = Controller::Instance()) app->canBack = false;
}

// The back action returns only when no three-star offer is showing; with one, canBack is left
// alone and the offer's countdown is set going instead.
void MessageController::OnDisable() {
  Controller* app = Controller::Instance();
  if (!app) return;
  if (ThreeStarOfferShowing(app))
    app->get3StarPanel->isCountDown = true;
  else
    app->canBack = true;
}

void MessageController::SetUp(std::string_view newTitle, std::string_view newMessage) {
  Show(newTitle, newMessage, Variant::Plain, 0);
}

void MessageController::SetUp(std::string_view newTitle, std::string_view newMessage, int skin) {
  Show(newTitle, newMessage, Variant::Skin, skin);
}

void MessageController::SetUpShop(std::string_view newTitle, std::string_view newMessage,
                                  int skin) {
  Show(newTitle, newMessage, Variant::Shop, skin);
}

void MessageController::SetUp(std::string_view newTitle, std::string_view newMessage,
                              bool /*isChallenge*/) {
  Show(newTitle, newMessage, Variant::Play, 0);
}

// The SetUp forms meet here. The content is stored before Active, which reads it from the fields,
// so a later bare Active shows the same message again.
void MessageController::Show(std::string_view newTitle, std::string_view newMessage, Variant v,
                             int skin) {
  title = newTitle;
  message = newMessage;
  variant = v;
  skinID = skin;
  LogInfo("message: {} / {}", title, message);
  Active();
}

void MessageController::Layout() {
  const bool besidePreview = variant == Variant::Skin || variant == Variant::Shop;
  // The preview variants use the second text field, or the first when there is no second. The
  // field not chosen is hidden below so that an older message does not stay visible.
  ui::Text* line = besidePreview && messageText2 ? messageText2 : messageText;
  ui::Text* other = line == messageText ? messageText2 : messageText;
  if (line) {
    line->text = message;
    line->Object().SetActive(true);
  }
  if (other) other->Object().SetActive(false);

  bool play = false;
  if (variant == Variant::Play) {
    const int current = Prefs().GetCurrentLevel(GameMode::Normal);
    // With a current level of 12 out of 100 the button offers level 13. At 100 of 100 there is
    // nothing to offer, so play stays false and the box shows okBtn1 alone, like a plain message.
    play = current < Controller::GetTotalLevel(GameMode::Normal);
    if (play && playText)
      playText->text = "PLAY\n<size=30>(LEVEL " + std::to_string(current + 1) + ")</size>";
  }
  const bool shop = variant == Variant::Shop;
  // okBtn1 stands alone, while okBtn2 shares the box with the play or shop button, so one of the
  // two shows and the other hides.
  SetShown(okBtn1, !shop && !play);
  SetShown(okBtn2, shop || play);
  SetShown(playBtn, play);
  SetShown(shopBtn, shop);

  if (previewSkinImg) {
    std::string sprite;
    // An index outside previewSprites, or an empty entry, leaves the picture as it was.
    if (skinID >= 0 && skinID < static_cast<int>(previewSprites.size()))
      sprite = previewSprites[static_cast<size_t>(skinID)];
    if (!sprite.empty()) previewSkinImg->sprite = sprite;
    previewSkinImg->Object().SetActive(besidePreview);
  }
}

void MessageController::Active() {
  if (titleText) titleText->text = title;
  Layout();
  // Asked again while it closes: it opens anew, so the closing end cannot hide the new message.
  if (closing_ && Object().ActiveSelf()) Object().SetActive(false);
  closing_ = false;
  Object().SetActive(true);
}

void MessageController::Deactive() {
  // closing_ stays set while the animation runs, which is how Active knows it must restart a box
  // that is on its way out.
  closing_ = StartClosing(*this);
  if (!closing_) ClosePanel();
}

void MessageController::ClosePanel() {
  closing_ = false;
  Controller* app = Controller::Instance();
  if (ThreeStarOfferShowing(app)) app->get3StarPanel->isCountDown = true;
  Object().SetActive(false);
}

void MessageController::OpenShop() {
  // This may only start the closing animation, so the shop can open while the message is still
  // leaving.
  Deactive();
  if (Controller* app = Controller::Instance()) app->OpenSkinShop();
}

void MessageController::PlayNormalMode() {
  Controller* app = Controller::Instance();
  if (app && app->challengeButtonManager) app->challengeButtonManager->Deactive();
  Object().SetActive(false);
  closing_ = false;
  game_services::LogEvent("Click_PlayNormalMode");
  if (app && app->homeController) app->homeController->OnClickPlayNowBtn();
}

bool MessagePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickOkButton") return arg.probe || (OnClickOkButton(), true);
  return PanelInterface::Call(method, arg);
}

void MessagePanel::OnEnable() {
  if (Controller* app = Controller::Instance()) app->canBack = false;
}

void MessagePanel::Active() {
  LogInfo("message before the next level");
  Object().SetActive(true);
}

void MessagePanel::OnClickOkButton() {
  if (!StartClosing(*this)) ClosePanel();
}

// Hides first, then moves to the next level, and sets canBack last; without a controller only the
// hiding happens.
void MessagePanel::ClosePanel() {
  Object().SetActive(false);
  Controller* app = Controller::Instance();
  if (!app) return;
  app->NextLevel();
  app->canBack = true;
}

// How play goes on after the rating dialog or its thanks; nothing happens without a home
// controller.
static void PlayOn() {
  if (Controller* app = Controller::Instance(); app && app->homeController)
    app->homeController->OnClickPlayNowBtn();
}

bool ThankPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickOkButton") return arg.probe || (OnClickOkButton(), true);
  return PanelInterface::Call(method, arg);
}

void ThankPanel::OnClickOkButton() {
  if (!StartClosing(*this)) ClosePanel();
}

void ThankPanel::ClosePanel() {
  Object().SetActive(false);
  // The rating dialog that holds the thanks goes with them.
  if (GameObject* dialog = Object().Parent()) dialog->SetActive(false);
  PlayOn();
}

void RatePanel::Fields(FieldVisitor& v) {
  v("listStar", listStar);
  v("starEnable", starEnable);
  v("starDisable", starDisable);
  v("okDisable", okDisable);
  v("okEnable", okEnable);
  v("okButton", okButton);
  v("thankPanel", thankPanel);
  v("numberRate", numberRate);
}

bool RatePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickRate") return arg.probe || (OnClickRate(), true);
  if (method == "OnClickStar") return arg.probe || (OnClickStar(arg.i), true);
  if (method == "resetState") return arg.probe || (resetState(), true);
  return PanelInterface::Call(method, arg);
}

void RatePanel::OnEnable() {
  Navigator::Show(screen::endchapter);
  // Puts the prompt back, since an earlier rating may have left it hidden behind the thanks. The
  // chosen stars are not touched here; resetState clears them.
  ShowPrompt(true);
}

// The thanks take the prompt's place inside the same dialog.
void RatePanel::ShowPrompt(bool prompt) {
  SetShown(Object().Find("Box"), prompt);
  if (thankPanel && !prompt)
    thankPanel->Active();
  else if (thankPanel)
    thankPanel->Object().SetActive(false);
}

void RatePanel::resetState() {
  numberRate = 0;
  ShowChoice();
}

void RatePanel::Active() {
  LogInfo("rate dialog");
  Object().SetActive(true);
}

void RatePanel::OnClickStar(int id) {
  numberRate = id;
  ShowChoice();
}

void RatePanel::ShowChoice() {
  auto show = [](ui::Image* image, const std::string& sprite) {
    if (image && !sprite.empty()) image->sprite = sprite;
  };
  // numberRate counts from 1: a choice of 3 lights indices 0 to 2 and dims the rest, and 0 dims
  // them all. An empty sprite name leaves an image unchanged.
  for (size_t i = 0; i < listStar.size(); ++i)
    show(listStar[i], static_cast<int>(i) < numberRate ? starEnable : starDisable);
  if (!okButton) return;
  const bool chosen = numberRate > 0;
  okButton->SetInteractable(chosen);
  show(okButton->Object().GetComponent<ui::Image>(), chosen ? okEnable : okDisable);
}

// An empty result means there is no page to open, and OnClickRate checks for that. The package
// name is added only when the prefix is set.
std::string RatePanel::StorePage() {
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  if (prefix.empty()) return {};
  return prefix + ServiceConfig().Text("app.packageName", "com.tellomi.game");
}

void RatePanel::OnClickRate() {
  // Checked here as well as on the button, since Call reaches this method by name whatever the
  // button's state.
  if (numberRate <= 0) return;
  // Only a rating of 5 goes to the store page; 1 to 4 go straight to being saved.
  if (numberRate == 5) {
    // No store address in this build: nothing to open, and nothing fails.
    if (const std::string page = StorePage(); !page.empty())
      OpenUrl(page);
    else
      LogInfo("no store page address set; the rating stays in the game");
  }
  LogInfo("Numberrate: {}", numberRate);
  WriteInt(KeyOf(PrefId::Rate), numberRate);
  // With thanks to show, the dialog stays active because the thanks sit inside it, and play goes
  // on when ThankPanel closes. Without them the dialog hides and play goes on right here.
  if (thankPanel) {
    ShowPrompt(false);
    return;
  }
  Object().SetActive(false);
  PlayOn();
}

void RatePanel::ClosePanel() {
  Object().SetActive(false);
  PlayOn();
}

bool Exit::Call(std::string_view method, const MessageArg& arg) {
  // Both names mean the final hide, not the start of the closing animation, which is Deactive's
  // part.
  if (method == "OnClose" || method == "ClosePanel") return arg.probe || (OnClose(), true);
  if (method == "Quit") return arg.probe || (Quit(), true);
  return Panel::Call(method, arg);
}

void Exit::SetUp() {
  LogInfo("exit dialog");
  Navigator::Show(screen::quit);
  Object().SetActive(true);
  screen_services::ShowPromotion("quit", 0);
}

void Exit::Deactive() {
  // Home again at once; the dialog finishes its closing animation over it.
  Navigator::Show(screen::home);
  // Without an animation OnClose runs now. It shows home again, which also covers calls that reach
  // it by name without Deactive.
  if (!StartClosing(*this)) OnClose();
}

void Exit::OnClose() {
  Object().SetActive(false);
  Navigator::Show(screen::home);
}

void Exit::Quit() {
  LogInfo("Quit!!!");
  // The app's loop ends after this frame and closes the store on its way out.
  RequestQuit();
}

}  // namespace tellomi
