/*
 * Plays the menus between levels, one step per late update: the active scene's name picks a
 * handler, which makes at most one press and returns, so progress is spread over frames. Presses
 * go through Press, which keeps the pace and may refuse; state moves on only when it succeeds.
 * ChooseWeapon is asked by both the level selection and the shop, so the two agree on what is
 * wanted. In a level the bot's result list is watched, and a new result updates the level, attempt
 * and shopping state until Finish prints the totals and asks the engine to quit.
 */
#include "app/CampaignPlayer.h"

#include <cstdio>

#include "app/AutoplayBot.h"
#include "game/data/LevelsInfo.h"
#include "game/data/Prefs.h"
#include "game/data/WeaponsInfo.h"
#include "game/frontend/LevelLoader.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl {
namespace {

// How long a player looks at a menu before pressing, in real seconds.
constexpr double kLook = 0.4;

std::string OneDecimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

int Cash() {
  Prefs* prefs = Prefs::Instance();
  return prefs ? prefs->CurrentCash() : 0;
}

bool PopupHeading(const char* heading) {
  PopupManager* popups = PopupManager::Instance();
  if (!popups || !popups->IsPopupVisible()) return false;
  PopupHandler* dialog = popups->popupHandler.get();
  Text* text = dialog ? dialog->headingTxt.get() : nullptr;
  return text && text->text == heading;
}

}  // namespace

CampaignPlayer* CampaignPlayer::Attach(CampaignOptions options) {
  // A second call finds the existing player and only replaces its options, so the counters carry
  // on.
  CampaignPlayer* player = FindFirst<CampaignPlayer>();
  if (!player) {
    SceneObject* host = SceneObject::Create("CampaignPlayer");
    SceneManager::SurviveSceneLoads(*host);
    player = host->AddComponent<CampaignPlayer>();
  }
  player->options_ = std::move(options);
  return player;
}

void CampaignPlayer::Print(const std::string& line) {
  if (options_.print) {
    options_.print(line);
    return;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool CampaignPlayer::Press(const char* button) {
  const double now = Time::unscaledTime();
  // The pause counts from the scene's arrival and from the last press; a negative lastPress_ means
  // none in this scene yet. In a scene entered at 10.0 s, a try at 10.2 is refused, one at 10.5
  // may pass, and the next must wait until about 10.9.
  if (now - sceneSince_ < kLook || (lastPress_ >= 0 && now - lastPress_ < kLook)) return false;
  UiSystem* ui = UiSystem::Find();
  Button* b = ui ? ui->FindTopmostButton(button) : nullptr;
  if (!b || !b->CanClick()) return false;
  if (!ui->ClickButton(button)) return false;
  lastPress_ = now;
  return true;
}

void CampaignPlayer::onLateUpdate() {
  if (finished_) return;
  const std::string& scene = SceneManager::ActiveSceneName();
  // While a load is pending nothing is pressed and the stuck check below is not reached. A new
  // scene's clock starts here even if another load is already waiting.
  if (scene != scene_ || SceneManager::LoadPending()) {
    if (scene != scene_) {
      scene_ = scene;
      sceneSince_ = Time::unscaledTime();
      lastPress_ = -1;
    }
    if (SceneManager::LoadPending()) return;
  }
  if (Time::unscaledTime() - sceneSince_ > options_.stuckAfter) {
    Print("campaign: stopped, no progress in " + scene_ + " for " + OneDecimal(options_.stuckAfter) + " s");
    Finish(false);
    return;
  }
  AutoplayBot* bot = AutoplayBot::Find();
  if (scene == "MainMenu") InMainMenu();
  else if (scene == "LevelSelection") InLevelSelection();
  else if (scene == "WeaponSelection") InShop();
  else if (bot && FindFirst<LevelLoader>() && LevelLoader::Instance()->GetLevelIdx() >= 0) InLevel(*bot);
}

void CampaignPlayer::InMainMenu() { Press("PlayBtn"); }

// Price stands for strength here, and an empty name means keep what is in hand. With a weapon of
// price 500 equipped and 1000 cash, a recommended one at 800 is chosen; with 600 cash it is out of
// reach unless owned, so the search goes on to the dearest shop weapon above 500 and up to 600.
std::string CampaignPlayer::ChooseWeapon() const {
  auto weapons = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  auto levels = Resources::Load<LevelsInfo>(LevelsInfo::kResourcePath);
  Prefs* prefs = Prefs::Instance();
  if (!weapons || !prefs) return {};
  auto equipped = weapons->SelectedWeapon();
  const int equippedPrice = equipped ? equipped->price : 0;
  // Ownership counts before cash, so a weapon just bought stays the wanted one until it is
  // equipped, even if the purchase left less cash than its price.
  auto usable = [&](const std::shared_ptr<Weapon>& w) { return prefs->HasWeapon(w->weaponName) || w->price <= Cash(); };
  if (levels && level_ < static_cast<int>(levels->levels.size())) {
    auto rec = levels->levels[static_cast<size_t>(level_)]->recommendedWeapon;
    if (rec && rec->price > equippedPrice && usable(rec)) return rec->weaponName;
    if (rec && rec->price <= equippedPrice) return {};  // what is in hand will do
  }
  // The dearest upgrade within reach.
  std::string best;
  int bestPrice = equippedPrice;
  for (const auto& w : weapons->ShopWeapons())
    if (w->price > bestPrice && usable(w)) {
      best = w->weaponName;
      bestPrice = w->price;
    }
  return best;
}

void CampaignPlayer::InLevelSelection() {
  if (PopupHeading("WEAPON TOO WEAK")) {
    // Nothing better could be had: start anyway.
    Press("NegativeBtn");
    return;
  }
  // shopped_ allows one trip per level and is set only once the press goes through. Without it, a
  // weapon still wanted after the shop would send the player back there instead of to Start.
  if (!shopped_ && !ChooseWeapon().empty()) {
    if (Press("WeaponsBtn")) shopped_ = true;
    return;
  }
  shopped_ = true;
  Press("StartBtn");
}

// Each frame works out the next step afresh from what is shown and owned: select, buy, equip. Once
// the wanted weapon is the selected one, ChooseWeapon returns nothing and BackBtn ends the visit.
void CampaignPlayer::InShop() {
  if (PopupManager* popups = PopupManager::Instance(); popups && popups->IsPopupVisible()) {
    Press("PositiveBtn");
    return;
  }
  const std::string want = ChooseWeapon();
  auto weapons = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  Prefs* prefs = Prefs::Instance();
  if (want.empty() || !weapons || !prefs) {
    Press("BackBtn");
    return;
  }
  const auto shop = weapons->ShopWeapons();
  int index = -1;
  // The position in the shop list is also the number in the button's name, so the third weapon is
  // behind WeaponBtn2.
  for (size_t i = 0; i < shop.size(); ++i)
    if (shop[i]->weaponName == want) index = static_cast<int>(i);
  if (index < 0) {
    Press("BackBtn");
    return;
  }
  // Look at it, buy it if it is not owned, equip it. The detail panel names
  // the weapon as a player reads it, not by its catalogue name.
  const std::string button = "WeaponBtn" + std::to_string(index);
  Text* shown = nullptr;
  if (SceneObject* o = SceneObject::Find("WeaponName")) shown = o->GetComponent<Text>();
  if (!shown || shown->text != shop[static_cast<size_t>(index)]->shownName()) {
    Press(button.c_str());
    return;
  }
  if (!prefs->HasWeapon(want)) {
    const int before = Cash();
    if (Press("BuyWeaponBtn") && prefs->HasWeapon(want)) {
      bought_.push_back(want);
      Print("campaign: bought " + want + " for " + std::to_string(before - Cash()) + ", cash " + std::to_string(Cash()));
    }
    return;
  }
  Press("EquipBtn");
}

void CampaignPlayer::InLevel(AutoplayBot& bot) {
  // The bot's list is compared by length, so a result is counted once although this runs every
  // frame.
  if (bot.results().size() > resultsSeen_) {
    const AutoplayLevelResult& r = bot.results().back();
    resultsSeen_ = bot.results().size();
    ++attempts_;
    gameSeconds_ += r.gameSeconds;
    kills_ += r.kills;
    headshots_ += r.headshots;
    auto weapons = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
    auto inHand = weapons ? weapons->SelectedWeapon() : nullptr;
    std::string line = "campaign: level " + std::to_string(r.level) + " attempt " + std::to_string(attempt_) + ": " +
                       (r.cleared ? "cleared" : (r.stalled ? "stopped: " : "failed: ") + r.reason) + " with " +
                       (inHand ? inHand->weaponName : std::string("nothing")) + ", " + OneDecimal(r.gameSeconds) +
                       " s game time, " + std::to_string(r.kills) + " kills, " + std::to_string(r.headshots) +
                       " headshots, cash " + std::to_string(r.cashBefore) + " -> " + std::to_string(r.cashAfter);
    Print(line);
    levelOver_ = true;
    levelCleared_ = r.cleared;
    if (r.cleared) {
      ++cleared_;
      LevelLoader* loader = LevelLoader::Instance();
      // Levels count from 0: of 20 levels, clearing level 19 ends the run as won.
      if (loader && r.level + 1 >= loader->TotalLevels()) {
        Finish(true);
        return;
      }
      level_ = r.level + 1;
      attempt_ = 1;
      // A stalled level ends the run at once. A failed one is tried again while attempt_ is at
      // most kRetries, so with 3 retries the fourth failure ends it.
      shopped_ = false;
    } else if (r.stalled || attempt_ > kRetries) {
      Finish(false);
      return;
    } else {
      ++attempt_;
    }
  }
  // levelOver_ stays set across frames until Press accepts the button, since the result itself is
  // not seen again.
  if (!levelOver_) return;
  if (Press(levelCleared_ ? "NextBtn" : "RetryBtn")) levelOver_ = false;
}

void CampaignPlayer::Finish(bool won) {
  // Set first, as it makes onLateUpdate return early from now on and keeps the summary to one
  // print.
  finished_ = true;
  won_ = won;
  LevelLoader* loader = LevelLoader::Instance();
  const int total = loader ? loader->TotalLevels() : 0;
  std::string bought;
  for (const std::string& w : bought_) bought += (bought.empty() ? "" : ", ") + w;
  Print("campaign: " + std::to_string(cleared_) + " of " + std::to_string(total) + " levels cleared in " +
        std::to_string(attempts_) + " attempts, " + OneDecimal(gameSeconds_) + " s game time, " + std::to_string(kills_) +
        " kills, " + std::to_string(headshots_) + " headshots, cash " + std::to_string(Cash()) + ", bought " +
        (bought.empty() ? std::string("nothing") : bought));
  if (Engine* engine = Engine::Current()) engine->RequestQuit();
}

FL_REGISTER_COMPONENT(CampaignPlayer)

}  // namespace fl
