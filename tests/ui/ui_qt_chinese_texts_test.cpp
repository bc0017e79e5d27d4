// Qt's own texts in Chinese: a message box's standard button, the file and
// font dialogs' labels and buttons, and file types in the file dialog.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/qt_chinese_texts.h"

namespace {

// The Chinese texts are put in place once, before the suite's first test builds a dialog, and all
// the tests share them.
class QtChineseTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(platform::UseChineseQtTexts()); }

  // Finds a label by its object name. A missing one gives a text such as "<no label lookInLabel>",
  // so the comparison fails and names it instead of dereferencing null.
  static QString LabelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
  }
};

TEST_F(QtChineseTexts, MessageBoxButtons) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("系统提示"), QStringLiteral("x"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  // text() keeps the ampersand that marks the shortcut letter, so the expected string has to hold
  // it too.
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
}

TEST_F(QtChineseTexts, FileDialogs) {
  QFileDialog open(nullptr, QString(), QString(), QStringLiteral("文本文件(*.txt)"));
  // The labels and buttons looked up below are child widgets of Qt's own dialog; a native one
  // would not offer them.
  open.setOption(QFileDialog::DontUseNativeDialog);
  open.setAcceptMode(QFileDialog::AcceptOpen);
  EXPECT_EQ(LabelText(open, "lookInLabel"), QStringLiteral("查找范围："));
  EXPECT_EQ(LabelText(open, "fileNameLabel"), QStringLiteral("文件名称(&N)："));
  EXPECT_EQ(LabelText(open, "fileTypeLabel"), QStringLiteral("文件类型："));
  const auto* buttons = open.findChild<QDialogButtonBox*>();
  // Stops the test here, as the next lines dereference the button box.
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

  QFileDialog save;
  save.setOption(QFileDialog::DontUseNativeDialog);
  // The accept mode decides whether the button box holds Open or Save, so it is set before the
  // Save button is asked for.
  save.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_EQ(save.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->text(),
            QStringLiteral("保存(&S)"));

  // The type column names folders and files in Chinese as well.
  QTemporaryDir folder;
  // The provider names the type from what is on disk, so the folder has to exist.
  ASSERT_TRUE(folder.isValid());
  EXPECT_EQ(QFileIconProvider().type(QFileInfo(folder.path())), QStringLiteral("文件夹"));
}

TEST_F(QtChineseTexts, FontDialog) {
  QFontDialog dialog;
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择字体"));
  // Searches every label by its text, so neither object names nor the order of the labels matter;
  // a failure prints all the texts found.
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  QStringList texts;
  for (const QLabel* label : labels) texts << label->text();
  for (const char* expected : {"字体(&F)", "字体风格(&Y)", "大小(&S)"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in " << texts.join(u'|').toStdString();
}

}  // namespace
