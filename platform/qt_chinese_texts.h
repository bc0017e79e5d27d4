// Qt's own texts in Chinese: the standard buttons of message boxes and the
// open, save and font dialogs, whatever the machine's locale.
#pragma once

namespace platform {

// Installs Qt's Chinese translation of its own texts (qtbase_zh_CN.qm from
// Qt's translations folder) and the few file dialog texts that file lacks,
// and makes Chinese the default locale, so that file types are named in
// Chinese. False when qtbase_zh_CN.qm is missing or unreadable: most of Qt's
// texts then stay English.
bool UseChineseQtTexts();

}  // namespace platform
