/*
 * On start, reads the stored first premium chapter and hands it to the preferences to set chapter
 * states.
 */
#include "progress/chapter_layout_start.h"

#include "platform/scene/registry.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ChapterLayoutAtStart);

void ChapterLayoutAtStart::Start() {
  Prefs().InitChapterState(ReadInt(KeyOf(PrefId::ChapterPremiumStart)));
}

}  // namespace tellomi
