#include "app/ui/frmain.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <QLayout>
#include <QMenuBar>

#include "app/core/engine/conversion.h"
#include "app/core/engine/passes.h"
#include "app/core/engine/progress_values.h"
#include "app/core/files/file_error_reason.h"
#include "app/core/files/file_replacement.h"
#include "app/core/files/output_file.h"
#include "app/core/fitting_string_sink.h"
#include "app/core/memory_room.h"
#include "app/core/product_settings.h"
#include "app/core/text/codepage936.h"
#include "app/ui/background_work.h"
#include "app/ui/frmabout.h"
#include "app/ui/frmhelp.h"
#include "app/ui/mod_parameter.h"
#include "app/ui/resources.h"
#include "platform/close_requests.h"
#include "platform/programs.h"
#include "platform/window_room.h"

namespace quillet::ui {

namespace {

// Positions of the buttons that the replace and save-as commands switch.
constexpr int kSaveButton = 4;
constexpr int kVellButton = 8;
constexpr int kVellNumber = 3;
constexpr int kSaveNumber = 12;
constexpr float kOptionTop = 6650;
constexpr float kOptionHiddenTop = 8000;

QString FromU16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Reason(const FileError& error) { return QString::fromStdString(FileErrorReason(error)); }

// Whether the program can take this many bytes now: from the machine's
// memory that is free (with overcommit, an allocation of far more than that
// succeeds and the process is killed later, when it is touched) and within
// the process's address-space limit.
bool CanAllocate(std::size_t bytes) {
  const std::optional<std::uint64_t> room = MemoryRoom();
  return !room || bytes <= *room;
}

const QString& PasteOutOfMemory() {
  static const QString text = QStringLiteral("内存不足，剪贴板中的文本未能粘贴。");
  return text;
}

const QString& OutOfMemory() {
  static const QString text = QStringLiteral("内存不足。");
  return text;
}

// Loads a file into the editor; returns an empty string, or why it failed.
// The editor asks for the room its text needs before it shows it; memory
// running out while the file is read or decoded ends here.
QString LoadIntoEditor(platform::RichTextBox* editor, const QString& path) {
  try {
    return editor->LoadFile(path);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

// Thrown on the conversion's thread to stop it when the window is to close.
struct ConversionStopped {};

// How much of the document save-as converts at a time.
constexpr std::size_t kSaveBlock = 1 << 20;

// Whole megabytes, rounded up, as the messages give sizes.
qulonglong MegabytesOf(std::uint64_t bytes) { return (bytes + (1 << 20) - 1) >> 20; }

// Openers still running; the shortcut file goes when the last has ended, so
// that a second click cannot lose the file the first opener still reads.
int& RunningOpeners() {
  static int count = 0;
  return count;
}

}  // namespace

Frmain::Frmain()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint) {
  EnsureResources();
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromU16(kProductTitle));
  setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));

  auto* client = new QWidget(this);
  platform::SetFixedClientSize(client, 10470, 6930);
  setCentralWidget(client);

  RTB = new platform::RichTextBox(client);
  platform::Place(RTB, 45, 495, 8340, 6090);

  Tbar = new platform::Toolbar(client);
  platform::Place(Tbar, 0, 0, 10470, 480);
  BuildToolbar();

  CmdCopy = new QPushButton(QStringLiteral("复制到剪贴板"), client);
  QFont copyFont(QStringLiteral("隶书"));
  copyFont.setPointSizeF(14.25);
  CmdCopy->setFont(copyFont);
  platform::Place(CmdCopy, 6500, 50, 2175, 375);
  CmdCopy->raise();  // drawn above the toolbar's band

  Pic1 = new platform::PictureBox(client);
  Pic1->SetSunkenBorder(true);
  platform::Place(Pic1, 8415, 495, 1995, 6090);
  Gif1 = new platform::AnimatedGif(Pic1->Client());
  platform::Place(Gif1, 0, 0, 1815, 5955);

  PB1 = new platform::ProgressBar(client);
  platform::Place(PB1, 45, 6615, 6945, 285);

  Option1 = new QRadioButton(QStringLiteral("输出-〉TesselWORD文档"), client);
  platform::Place(Option1, 300, 6650, 2775, 255);
  Option2 = new QRadioButton(QStringLiteral("输出-〉WORD单字注音文档"), client);
  platform::Place(Option2, 3800, 6650, 3135, 255);

  Lblsb = new platform::Label(QStringLiteral("  ") + FromU16(kWebAddress), client);
  platform::Place(Lblsb, 7020, 6615, 3405, 285);
  QFont linkFont(QStringLiteral("宋体"));
  linkFont.setPointSizeF(10.5);
  linkFont.setWeight(QFont::Normal);
  Lblsb->setFont(linkFont);
  QPalette linkPalette = Lblsb->palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Lblsb->setPalette(linkPalette);
  Lblsb->setCursor(QCursor(QPixmap(QStringLiteral(":/images/hand.png")), 12, 1));

  BuildMenus();

  setTabOrder(RTB, CmdCopy);
  setTabOrder(CmdCopy, Option1);
  setTabOrder(Option1, Option2);

  // The font dialog reports the editor's starting font until one is chosen.
  CDlg.FontName = RTB->FontName();
  CDlg.FontSize = RTB->FontSize();

  connect(Tbar, &platform::Toolbar::ButtonClick, this, [this](const QString& key) { Tbar_ButtonClick(key); });
  connect(CmdCopy, &QPushButton::clicked, this, [this] { CmdCopy_Click(); });
  connect(RTB, &platform::RichTextBox::MouseUp, this,
          [this](int button, int shift, int x, int y) { RTB_MouseUp(button, shift, x, y); });
  connect(Lblsb, &platform::Label::Click, this, [this] { Lblsb_Click(); });
  // Every change of the editor's text (keys, paste keys, middle button,
  // drops, moves within it or out of it, the context menu, an input method,
  // undo and redo, opening a file) asks the editor's one estimate of the
  // room it needs of the same check.
  RTB->SetRoomCheck(CanAllocate);
  connect(RTB, &platform::RichTextBox::PasteRefused, this,
          [] { platform::MsgBox(PasteOutOfMemory(), platform::MsgIcon::Critical); });
  connect(RTB, &platform::RichTextBox::KeyRefused, this,
          [] { platform::MsgBox(OutOfMemory(), platform::MsgIcon::Critical); });
  connect(RTB, &platform::RichTextBox::CommitRefused, this, [] {
    platform::MsgBox(QStringLiteral("内存不足，输入法输入的文字未能插入。"), platform::MsgIcon::Critical);
  });

  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void Frmain::BuildToolbar() {
  const QRgb mask = qRgb(192, 192, 192);
  std::vector<QPixmap> images;
  for (const char* name : {"tb_exit", "tb_open", "tb_save", "tb_font", "tb_vell", "tb_about", "tb_help"})
    images.push_back(platform::MaskedPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)), mask));
  Tbar->SetImageList(std::move(images));
  Tbar->AddButton(QStringLiteral("TbExit"), 1, QStringLiteral("退出系统"));
  Tbar->AddSeparator();
  Tbar->AddButton(QStringLiteral("TbOpen"), 2, QStringLiteral("打开文件"));
  Tbar->AddButton(QStringLiteral("TbSave"), 3, QStringLiteral("保存文件"));
  Tbar->AddSeparator();
  Tbar->AddButton(QStringLiteral("TbFont"), 4, QString());
  Tbar->AddSeparator();
  Tbar->AddButton(QStringLiteral("TbVell"), 5, QStringLiteral("开始替换"));
  Tbar->AddSeparator();
  Tbar->AddButton(QStringLiteral("TbAbout"), 6, QStringLiteral("关于"));
  Tbar->AddButton(QStringLiteral("TbHelp"), 7, QStringLiteral("帮助"));
  Tbar->AddSeparator();
}

void Frmain::BuildMenus() {
  QMenuBar* bar = menuBar();
  auto number = [this](QAction* action, int n) {
    commandNumbers_[n] = action;
    return action;
  };
  MenuFile = bar->addMenu(QStringLiteral("文件(&F)"));
  number(MenuFile->menuAction(), 1);
  MenuOpen = number(MenuFile->addAction(QStringLiteral("打开文件...")), 11);
  MenuOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  MenuSave = number(MenuFile->addAction(QStringLiteral("另存为...")), 12);
  MenuSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  number(MenuFile->addSeparator(), 13);
  MenuExit = number(MenuFile->addAction(QStringLiteral("退出")), 16);
  MenuExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
  MuFont = number(bar->addAction(QStringLiteral("字体(&F)")), 2);
  MenuVell = number(bar->addAction(QStringLiteral("替换(&T)")), 3);
  MenuHelp = bar->addMenu(QStringLiteral("帮助(&H)"));
  number(MenuHelp->menuAction(), 4);
  Menuhlp = number(MenuHelp->addAction(QStringLiteral("帮助")), 31);
  Menuhlp->setShortcut(QKeySequence(Qt::Key_F1));
  number(MenuHelp->addSeparator(), 33);
  MenuAbout = number(MenuHelp->addAction(QStringLiteral("关于")), 34);

  // The context menu is never on the bar; its shortcuts are shown, and the
  // editor's own keys do the same work.
  MenuPopout = new QMenu(QStringLiteral("popout"), this);
  MenuSelAll = MenuPopout->addAction(QStringLiteral("全选"));
  MenuSelAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
  MenuPopout->addSeparator();  // sp5
  MenuCopy = MenuPopout->addAction(QStringLiteral("复制"));
  MenuCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  MenuCut = MenuPopout->addAction(QStringLiteral("剪切"));
  MenuCut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
  MenuPopout->addSeparator();  // sp4
  MenuPaste = MenuPopout->addAction(QStringLiteral("粘贴"));
  MenuPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  for (QAction* action : MenuPopout->actions()) action->setShortcutContext(Qt::WidgetShortcut);

  connect(MenuOpen, &QAction::triggered, this, [this] { MenuOpen_Click(); });
  connect(MenuSave, &QAction::triggered, this, [this] { MenuSave_Click(); });
  connect(MenuExit, &QAction::triggered, this, [this] { MenuExit_Click(); });
  connect(MuFont, &QAction::triggered, this, [this] { MuFont_Click(); });
  connect(MenuVell, &QAction::triggered, this, [this] { MenuVell_Click(); });
  connect(Menuhlp, &QAction::triggered, this, [this] { Menuhlp_Click(); });
  connect(MenuAbout, &QAction::triggered, this, [this] { MenuAbout_Click(); });
  connect(MenuSelAll, &QAction::triggered, this, [this] { MenuSelAll_Click(); });
  connect(MenuCopy, &QAction::triggered, this, [this] { MenuCopy_Click(); });
  connect(MenuCut, &QAction::triggered, this, [this] { MenuCut_Click(); });
  connect(MenuPaste, &QAction::triggered, this, [this] { MenuPaste_Click(); });
}

QAction* Frmain::MenuItem(int number) const {
  const auto it = commandNumbers_.find(number);
  return it == commandNumbers_.end() ? nullptr : it->second;
}

void Frmain::Load() {
  Form_Load();
  platform::CenterOnScreen(this);
}

void Frmain::Form_Load() {
  MenuItem(kVellNumber)->setEnabled(false);
  MenuItem(kSaveNumber)->setEnabled(false);
  Tbar->SetButtonEnabled(kSaveButton, false);
  Tbar->SetButtonEnabled(kVellButton, false);
  PB1->SetMin(0);
  // A missing face.gif leaves the animation area empty.
  Gif1->SetFile(platform::InFolder(platform::ProgramFolder(), QStringLiteral("face.gif")));
  Gif1->Play();
  PB1->setVisible(false);
  platform::SetTop(Option1, kOptionTop);
  platform::SetLeft(Option1, 300);
  platform::SetTop(Option2, kOptionTop);
  platform::SetLeft(Option2, 3800);
  Option1->setChecked(true);
  table_ = &LoadedTable();
}

void Frmain::Tbar_ButtonClick(const QString& key) {
  if (key == QLatin1String("TbExit")) {
    MenuExit_Click();
  } else if (key == QLatin1String("TbOpen")) {
    MenuOpen_Click();
  } else if (key == QLatin1String("TbSave")) {
    MenuSave_Click();
  } else if (key == QLatin1String("TbFont")) {
    MuFont_Click();
  } else if (key == QLatin1String("TbVell")) {
    MenuVell_Click();
  } else if (key == QLatin1String("TbAbout")) {
    MenuAbout_Click();
  } else if (key == QLatin1String("TbHelp")) {
    Menuhlp_Click();
  }
}

void Frmain::MenuExit_Click() { close(); }

void Frmain::MenuAbout_Click() {
  if (!platform::WindowMayOpen()) return;
  FrmAbout about;
  about.Load();
  platform::Dialogs().RunModal(about);
}

void Frmain::Menuhlp_Click() { ShowHelpWindow(); }

void Frmain::MenuVell_Click() {
  if (RTB->document()->isEmpty()) return;  // the same test as an empty Text(), without a copy
  // From the first events on, until the conversion has ended, the window
  // takes no input, and a request to close it stops the conversion. A close
  // asked after the new file has taken the earlier one's place, or while
  // the message says so, closes the window after the message: the window
  // system's requests are watched for that too, as Qt drops those that come
  // while a message box is open.
  std::optional<InputBlock> noInput(std::in_place);
  const platform::CloseRequests closes(this, [this] { closeRequested_ = true; });
  closeRequested_ = false;
  working_ = true;
  platform::SetTop(Option1, kOptionHiddenTop);
  platform::SetTop(Option2, kOptionHiddenTop);
  PB1->setVisible(true);
  MenuItem(kVellNumber)->setEnabled(false);
  Tbar->SetButtonEnabled(kVellButton, false);
  platform::DoEvents();
  const std::u16string path = OutputPath(OutputDir, platform::ProgramFolder().toStdU16String());
  std::u16string text;
  bool outOfMemory = false;
  try {
    if (!closeRequested_) text = RTB->Text();
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  FileError error;
  QString kept;
  bool notKept = false;  // the document went into a FIFO or device
  bool placed = false;   // the new document stands at the path
  if (!outOfMemory && !closeRequested_) {
    PB1->SetMax(static_cast<float>(kProgressMaximum));
    PB1->SetValue(1);
    platform::DoEvents();
    const OutputOption option = Option1->isChecked() ? OutputOption::PinyinFont : OutputOption::PhoneticField;
    const DictionaryTable& table = table_ ? *table_ : LoadedTable();
    // The conversion runs beside the window, which goes on painting the bar.
    // The document streams into the file; OutText keeps it, to be read back
    // from the file. Until a conversion has succeeded, OutText keeps the
    // earlier result.
    ConvertedDocument converted;
    bool haveResult = false;
    try {
      ProgressRelay relay(PB1);
      const TimerPause editorLayout(RTB->document()->documentLayout());
      const ProgressValues values(option);
      const auto stopOnClose = [this] {
        if (closeRequested_) throw ConversionStopped{};
      };
      RunWhileWindowsPaint([&] {
        stopOnClose();
        error = WriteOutputFile(ToFsPath(path), [&](DocumentSink& sink) {
          Convert(table, text, option, sink, [&](std::uint64_t units) {
            stopOnClose();
            relay.Report(values.At(units, text.size()));
          });
        }, &converted, FileReplacement::NoReader::Fail, &placed, nullptr, [this] { return closeRequested_.load(); });
        haveResult = placed;
        if (haveResult) return;
        // A close that ended a wait for the FIFO's reader, or came before the
        // new file would have taken the earlier one's place.
        stopOnClose();
        // The file could not be written: the result is kept in memory
        // instead, while the machine has room for it.
        try {
          FittingStringSink memory(MemoryRoom);
          Convert(table, text, option, memory, [&](std::uint64_t) { stopOnClose(); });
          converted = ConvertedDocument(std::move(memory.Blocks()));
          haveResult = true;
          kept = QStringLiteral("\n转换结果仍可复制到剪贴板或另存为文件。");
        } catch (const FittingStringSink::DoesNotFit& room) {
          // Refused before its first block, the result has no size to tell.
          const QString size = room.held == 0 ? QStringLiteral("转换结果")
                                              : QStringLiteral("转换结果超过 %1 MB，").arg(MegabytesOf(room.held));
          kept = QStringLiteral("\n%1本机内存放不下，所以没有保留。\n"
                                "可以腾出磁盘空间，或在 data/sysset.dat 的第 2 行指定另一个输出文件夹，"
                                "再替换一次；也可以缩短文本。")
                     .arg(size);
        } catch (const std::bad_alloc&) {
          kept = QStringLiteral("\n内存不足，转换结果未能保留。");
        }
      });
      relay.Finish();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (const ConversionStopped&) {
      // The document went with the unfinished file: the earlier one stays.
    }
    notKept = converted.notKept();
    if (!outOfMemory && haveResult && !closeRequested_) OutText = std::move(converted);
  }
  noInput.reset();
  if (closeRequested_ && !placed) {
    working_ = false;
    close();  // the window goes, with no message: the user asked for that
    return;
  }
  if (outOfMemory) {
    platform::MsgBox(QStringLiteral("内存不足，转换未能完成。\n") + FromU16(path) + QStringLiteral(" 保持原样。"),
                     platform::MsgIcon::Critical);
  } else if (placed) {
    PB1->SetValue(PB1->Max());
    const QString done = notKept ? QStringLiteral("替换结束。文档已写入%1（命名管道或设备），程序没有另外保留一份。")
                                 : QStringLiteral("替换结束。文件保存在%1");
    // In place, but the earlier file or the folder's sync was left undone.
    if (!error) platform::MsgBox(done.arg(FromU16(path)), platform::MsgIcon::Information);
    else platform::MsgBox(done.arg(FromU16(path)) + u'\n' + Reason(error), platform::MsgIcon::Exclamation);
  } else {
    platform::MsgBox(QStringLiteral("输出文件未能写入：") + FromU16(path) + QStringLiteral("\n") +
                         Reason(error) + kept,
                     platform::MsgIcon::Critical);
  }
  PB1->SetValue(0);
  platform::SetTop(Option1, kOptionTop);
  platform::SetTop(Option2, kOptionTop);
  PB1->setVisible(false);
  MenuItem(kVellNumber)->setEnabled(true);
  Tbar->SetButtonEnabled(kVellButton, true);
  working_ = false;
  if (closeRequested_) close();
}

void Frmain::closeEvent(QCloseEvent* event) {
  if (working_) {
    // The conversion or save-as stops at its next step; the window closes then.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void Frmain::MenuOpen_Click() {
  CDlg.Filter = QStringLiteral("文本文件(*.txt)|*.txt");
  CDlg.ShowOpen();
  if (!CDlg.FileName.isEmpty()) {
    const QString error = LoadIntoEditor(RTB, CDlg.FileName);
    if (!error.isEmpty()) {
      platform::MsgBox(QStringLiteral("文件未能打开：") + CDlg.FileName + QStringLiteral("\n") + error,
                       platform::MsgIcon::Critical);
    } else {
      MenuItem(kVellNumber)->setEnabled(true);
      MenuItem(kSaveNumber)->setEnabled(true);
      Tbar->SetButtonEnabled(kSaveButton, true);
      Tbar->SetButtonEnabled(kVellButton, true);
    }
  }
  CDlg.FileName.clear();
}

void Frmain::MenuSave_Click() {
  if (const QString why = WhyNoResult(QStringLiteral("另存为")); !why.isEmpty()) {
    platform::MsgBox(why, platform::MsgIcon::Exclamation);
    return;
  }
  CDlg.Filter = QStringLiteral("文本文件(*.rtf)|*.rtf");
  CDlg.ShowSave();
  const QString fileName = std::exchange(CDlg.FileName, QString());
  if (fileName.isEmpty()) return;
  SaveOutcome saved;
  bool outOfMemory = false;
  // A close that comes once the file is written, as its message comes up or
  // while it is open, closes the window after the message: Qt drops the
  // window system's requests while a message box is open.
  const platform::CloseRequests closes(this, [this] { closeRequested_ = true; });
  closeRequested_ = false;
  working_ = true;
  try {
    // Input is dropped while the file is written; a close is taken (see
    // SaveTextLines).
    const InputBlock noInput;
    saved = SaveTextLines(OutText, fileName);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  working_ = false;
  if (closeRequested_) {
    close();  // the file named keeps what it held (a FIFO's reader, what came before)
    return;
  }
  if (outOfMemory) {
    // The temporary file has gone with the failed writing; the earlier file stays.
    platform::MsgBox(QStringLiteral("文件未能保存：") + fileName + QStringLiteral("\n内存不足。"),
                     platform::MsgIcon::Critical);
  } else if (saved.error.kind == FileError::Kind::kResultChanged) {
    // What was written went with the temporary file; the earlier file stays.
    platform::MsgBox(ChangedResult(), platform::MsgIcon::Exclamation);
  } else if (saved.placed && saved.error) {
    // In place, but the earlier file or the folder's sync was left undone.
    platform::MsgBox(QStringLiteral("文件保存在") + fileName + u'\n' + Reason(saved.error),
                     platform::MsgIcon::Exclamation);
  } else if (saved.error) {
    platform::MsgBox(QStringLiteral("文件未能保存：") + fileName + QStringLiteral("\n") + Reason(saved.error),
                     platform::MsgIcon::Critical);
  }
  if (closeRequested_) close();
}

Frmain::SaveOutcome Frmain::SaveTextLines(const ConvertedDocument& text, const QString& fileName) {
  // Every line, the last one too, ends in CR LF; the bytes are code page 936
  // already.
  FileReplacement file(ToFsPath(fileName.toStdU16String()), FileReplacement::Temporary::Unnamed,
                       FileReplacement::NoReader::Fail);
  // Whenever the file waits for a FIFO's or device's reader, and just before
  // it takes the earlier file's place, the window paints and takes a close,
  // which stops the writing. Only then: events handled while the document's
  // buffers are held could run out of memory where nothing catches it.
  file.StopWhen([this] {
    platform::DoEvents();
    return closeRequested_.load();
  });
  bool lineOpen = false;
  std::string block;
  SaveOutcome saved;
  saved.error = text.Read([&](std::string_view bytes) {
    // A document kept in memory comes whole: it is written a block at a time.
    for (std::size_t at = 0; at < bytes.size(); at += kSaveBlock) {
      const std::string_view part = bytes.substr(at, kSaveBlock);
      block.clear();
      for (char c : part) {
        if (c == '\n') block += "\r\n";
        else block.push_back(c);
      }
      lineOpen = part.back() != '\n';
      file.Write(block);
    }
  });
  if (saved.error) return saved;
  std::string().swap(block);
  if (lineOpen) file.Write("\r\n");
  if (!file.Commit()) saved.error = file.Error();
  saved.placed = file.Placed();
  return saved;
}

void Frmain::RTB_MouseUp(int button, int, int, int) {
  ActiveBox = QStringLiteral("top");
  if (button == 2) MenuPopout->popup(QCursor::pos());
}

void Frmain::MenuSelAll_Click() {
  if (ActiveBox != QLatin1String("top")) return;
  RTB->SetSelStart(0);
  // Past the end selects to the end: no copy of the text is needed for its length.
  RTB->SetSelLength(RTB->document()->characterCount());
}

void Frmain::MenuCopy_Click() {
  platform::ClipboardClear();
  if (ActiveBox != QLatin1String("top")) return;
  try {
    platform::ClipboardSetText(RTB->SelText());
  } catch (const std::bad_alloc&) {
    platform::MsgBox(QStringLiteral("内存不足，选中的文本未能复制到剪贴板。"), platform::MsgIcon::Critical);
  }
}

void Frmain::MenuCut_Click() {
  if (ActiveBox != QLatin1String("top")) {
    platform::ClipboardClear();
    return;
  }
  // As Ctrl+X: refused with "内存不足。" where the editor has no room for it,
  // the clipboard then as it was. A cut of nothing leaves it empty.
  const bool selected = RTB->SelLength() > 0;
  if (RTB->CutSelection() && !selected) platform::ClipboardClear();
}

void Frmain::MenuPaste_Click() {
  if (ActiveBox != QLatin1String("top")) return;
  try {
    RTB->PasteText(platform::ClipboardGetText());
  } catch (const std::bad_alloc&) {
    platform::MsgBox(PasteOutOfMemory(), platform::MsgIcon::Critical);
  }
}

QString Frmain::WhyNoResult(const QString& use) const {
  const QString path = FromU16(OutputPath(OutputDir, platform::ProgramFolder().toStdU16String()));
  if (OutText.notKept())
    return QStringLiteral("转换结果已直接写入 %1（命名管道或设备），程序没有另外保留一份，所以没有可以%2的内容。\n"
                          "要%2，请先把它换成普通文件，再替换一次。")
        .arg(path, use);
  if (OutText.Changed()) return ChangedResult();
  return {};
}

QString Frmain::ChangedResult() const {
  const QString path = FromU16(OutputPath(OutputDir, platform::ProgramFolder().toStdU16String()));
  return QStringLiteral("转换结果文件 %1 已被其他程序改动，请再替换一次。").arg(path);
}

void Frmain::CmdCopy_Click() {
  platform::ClipboardClear();
  if (const QString why = WhyNoResult(QStringLiteral("复制")); !why.isEmpty()) {
    platform::MsgBox(why, platform::MsgIcon::Exclamation);
    return;
  }
  const std::uint64_t size = OutText.size();
  const std::optional<std::uint64_t> available = MemoryRoom();
  if (available && !ClipboardCopyFits(size, *available)) {
    // What the copy and a program that pastes it would need.
    const std::uint64_t needed = kClipboardCopies * size + kClipboardMargin;
    platform::MsgBox(QStringLiteral("转换结果有 %1 MB，复制到剪贴板再粘贴需要约 %2 MB 内存，本机现在可用的只有 %3 MB，"
                                    "所以没有复制。\n“另存为...”可以把同一份文档写入文件。")
                         .arg(MegabytesOf(size))
                         .arg(MegabytesOf(needed))
                         .arg(MegabytesOf(*available)),
                     platform::MsgIcon::Exclamation);
    return;
  }
  try {
    // The document is ASCII, so its bytes go to the clipboard as they are,
    // held once.
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    qsizetype at = 0;
    bool ascii = true;
    const FileError error = OutText.Read([&](std::string_view block) {
      for (char c : block) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      std::copy(block.begin(), block.end(), bytes.data() + at);
      at += static_cast<qsizetype>(block.size());
    });
    if (error.kind == FileError::Kind::kResultChanged) {
      platform::MsgBox(ChangedResult(), platform::MsgIcon::Exclamation);
      return;
    }
    if (error) {
      platform::MsgBox(QStringLiteral("转换结果未能读出：") + Reason(error), platform::MsgIcon::Critical);
      return;
    }
    if (ascii) {
      platform::ClipboardSetTextBytes(bytes);
    } else {
      const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      platform::ClipboardSetText(FromU16(DecodeCp936(view)));
    }
  } catch (const std::bad_alloc&) {
    platform::MsgBox(QStringLiteral("内存不足，转换结果未能复制到剪贴板。"), platform::MsgIcon::Critical);
  }
}

void Frmain::MuFont_Click() {
  CDlg.Flags = 3;
  CDlg.ShowFont();
  if (RTB->ShowInFont(CDlg.FontName, CDlg.FontSize)) return;
  CDlg.FontName = RTB->FontName();
  CDlg.FontSize = RTB->FontSize();
  platform::MsgBox(QStringLiteral("内存不足，字体未能更改。"), platform::MsgIcon::Critical);
}

void Frmain::Lblsb_Click() {
  const QString path = platform::InFolder(platform::ProgramFolder(), QStringLiteral("temp.url"));
  const std::u16string content = u"[InternetShortcut]\r\nURL=" + std::u16string(kWebAddress) + u"\r\n";
  const QString error = platform::WriteFileNoFollow(path, EncodeCp936(content));
  if (!error.isEmpty()) {
    platform::MsgBox(QStringLiteral("无法打开网页：") + path + QStringLiteral("\n") + error, platform::MsgIcon::Exclamation);
    return;
  }
  ++RunningOpeners();
  platform::StartWebOpener(path, [path](int exitStatus) {
    if (--RunningOpeners() == 0) QFile::remove(path);
    if (exitStatus == 0) return;
    const QString reason = exitStatus == platform::kBrowserNotStarted
                               ? QStringLiteral("未能启动系统的网页打开程序 xdg-open。")
                               : QStringLiteral("打开网页的辅助程序未能完成。");
    platform::MsgBox(QStringLiteral("无法打开网页：") + FromU16(kWebAddress) + u'\n' + reason,
                     platform::MsgIcon::Exclamation);
  });
}

}  // namespace quillet::ui
