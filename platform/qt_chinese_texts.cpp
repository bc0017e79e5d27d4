/*
 * Qt asks installed translators from the newest to the oldest, and the code builds on that: a
 * small table of missing texts goes on top of Qt's own translation file. The table is installed
 * even when the file cannot be loaded.
 */
#include "platform/qt_chinese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

namespace {

// Texts of the file dialog that qtbase_zh_CN.qm (Qt 6.4) leaves English.
class MissingTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // No file is loaded into this translator, so the base class would call it empty, which
  // installTranslator checks.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    struct Text {
      const char* context;
      const char* source;
      const char16_t* chinese;
    };
    static constexpr Text kTexts[] = {
        {"QAbstractFileIconProvider", "Folder", u"文件夹"},
        {"QAbstractFileIconProvider", "Drive", u"驱动器"},
    };
    for (const Text& text : kTexts)
      if (qstrcmp(context, text.context) == 0 && qstrcmp(source, text.source) == 0)
        return QString::fromUtf16(text.chinese);
    // A null string means no translation here, and Qt goes on to the next translator.
    return {};
  }
};

}  // namespace

bool UseChineseQtTexts() {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QCoreApplication* app = QCoreApplication::instance();
  auto* qtTexts = new QTranslator(app);
  const bool loaded =
      qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (loaded) {
    QCoreApplication::installTranslator(qtTexts);
  } else {
    delete qtTexts;
  }
  // Installed last, so asked first; it answers only for its own few texts.
  QCoreApplication::installTranslator(new MissingTexts(app));
  return loaded;
}

}  // namespace platform
