// The record window's two toolbars, the switch between record view and list
// view, the copy buttons and the holdings panel toggles.

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "common/windowglobals.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/layout.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/toolbartables.h"

namespace rw = orvelt::recordwindow;
using orvelt::ui::KeyedToolBar;
using orvelt::ui::KeyedToolButton;
using orvelt::ui::ToolButtonStyle;

namespace {

// The buttons the record view shows and the list view hides.
const char *const kRecordViewButtons[] = {"Home",     "Prev",    "NumPointer", "Next",    "End",
                                          "Slide",    "Delete",  "Off",        "Project", "Modify",
                                          "FindSame", "AddItem", "DelItem"};

// Fills one bar from its tables in three passes: first the buttons, then the menus, then the band
// of shown items. The later passes look buttons up by key, so they work only once the first pass
// has created them. Keys and pictures are read as Latin-1, captions as UTF-8.
void buildBar(KeyedToolBar &bar, const std::vector<rw::ToolItemDef> &items,
              const std::vector<rw::ToolMenuDef> &menus, QLineEdit *numberBox,
              const orvelt::ui::ImageList &images) {
  bar.setRedraw(false);
  for (const rw::ToolItemDef &d : items) {
    const QString text = QString::fromUtf8(d.text);
    KeyedToolButton *b = bar.addButton(QString::fromLatin1(d.key), QString::fromLatin1(d.picture),
                                       text, d.style, text);
    if (!b) continue;
    if (d.style == ToolButtonStyle::Placeholder) {
      // The placeholder has neither caption nor picture; it is the frame that carries the
      // record-number box, so each bar needs a box of its own.
      b->setHostedControl(numberBox);
      b->setWidth(rw::kNumPointerWidth);
    }
  }
  for (const rw::ToolMenuDef &m : menus)
    if (KeyedToolButton *b = bar.button(QString::fromLatin1(m.button)))
      b->addMenuItem(QString::fromLatin1(m.key), QString::fromUtf8(m.text));
  orvelt::ui::KeyedToolBand *group = bar.addBand(bar.objectName());
  // Items not marked shown still exist on the bar and can be reached by key, but they stay out of
  // the band. Slide is one of these on both bars.
  for (const rw::ToolItemDef &d : items)
    if (d.shown) group->append(bar.button(QString::fromLatin1(d.key)));
  bar.setImageList(&images);
  bar.setCurrentBand(group);
  bar.setRedraw(true);
}

// A style's icon, read once for every window: reading the images is most
// of what a new window's toolbars cost. A style that goes takes its icons.
QIcon styleIcon(QStyle *style, QStyle::StandardPixmap pixmap) {
  // Two levels: the style's address, then the pixmap's number. The map is static, so a second
  // window with the same style finds the icons already there.
  static QHash<const QStyle *, QHash<int, QIcon>> icons;
  auto byStyle = icons.find(style);
  if (byStyle == icons.end()) {
    byStyle = icons.insert(style, {});
    // The entry must go with its style, since a later style could be created at the same address
    // and would otherwise be given the old one's icons. The connection is made only when the entry
    // is new, so there is one per style.
    QObject::connect(style, &QObject::destroyed, [style] { icons.remove(style); });
  }
  auto it = byStyle->constFind(int(pixmap));
  if (it == byStyle->constEnd()) it = byStyle->insert(int(pixmap), style->standardIcon(pixmap));
  return it.value();
}

}  // namespace

// The names here are those of the tables' picture column, not the button keys. The key Delete, for
// example, uses DeleteField on the edit bar and DeleteMarc on the browse bar, so a new picture
// name in a table needs a line here too.
void frmMarcBrowse::fillImages() {
  QStyle *s = style();
  const std::pair<const char *, QStyle::StandardPixmap> map[] = {
      {"Home", QStyle::SP_MediaSkipBackward},
      {"Prev", QStyle::SP_MediaSeekBackward},
      {"Next", QStyle::SP_MediaSeekForward},
      {"End", QStyle::SP_MediaSkipForward},
      {"Slide", QStyle::SP_MediaPlay},
      {"Pause", QStyle::SP_MediaPause},
      {"Goto", QStyle::SP_ArrowRight},
      {"InsertField", QStyle::SP_FileDialogNewFolder},
      {"DeleteField", QStyle::SP_DialogDiscardButton},
      {"Sort", QStyle::SP_ArrowUp},
      {"AutoField", QStyle::SP_BrowserReload},
      {"SimpleBM", QStyle::SP_FileDialogListView},
      {"MarcType", QStyle::SP_FileDialogInfoView},
      {"Authority", QStyle::SP_FileDialogDetailedView},
      {"FindSame", QStyle::SP_FileDialogContentsView},
      {"FindAsord", QStyle::SP_DirIcon},
      {"Z3950Start", QStyle::SP_ComputerIcon},
      {"MarcPaste", QStyle::SP_DialogApplyButton},
      {"Fn", QStyle::SP_TitleBarMenuButton},
      {"Project", QStyle::SP_DirHomeIcon},
      {"AddItem", QStyle::SP_ArrowDown},
      {"DelItem", QStyle::SP_TrashIcon},
      {"Attachment", QStyle::SP_FileLinkIcon},
      {"Check", QStyle::SP_DialogYesButton},
      {"Save", QStyle::SP_DialogSaveButton},
      {"Audit", QStyle::SP_DialogOkButton},
      {"Upload", QStyle::SP_DriveNetIcon},
      {"Back2Browse", QStyle::SP_DialogCloseButton},
      {"SheetMode", QStyle::SP_FileDialogDetailedView},
      {"Print", QStyle::SP_DesktopIcon},
      {"OpenFile", QStyle::SP_DialogOpenButton},
      {"Modify", QStyle::SP_FileDialogStart},
      {"ModifyNew", QStyle::SP_TitleBarNormalButton},
      {"DeleteMarc", QStyle::SP_TrashIcon},
      {"Off", QStyle::SP_DialogCancelButton},
      {"SearchAgain", QStyle::SP_BrowserReload},
      {"CallNoCheck", QStyle::SP_MessageBoxQuestion},
      {"GetFullMarc", QStyle::SP_ArrowDown},
      {"Stop", QStyle::SP_BrowserStop},
  };
  for (const auto &[key, pixmap] : map) ilsMain.add(QString::fromLatin1(key), styleIcon(s, pixmap));
}

// The Home button of the browse bar marks the work as done, because that bar is filled after the
// edit bar. A second run would add every button and connection again.
void frmMarcBrowse::subBuildToolbars() {
  if (tbBrowseWindow->button(QStringLiteral("Home"))) return;  // built once
  fillImages();
  buildBar(*tbEditWindow, rw::editToolbarItems(), rw::editToolbarMenus(), txtPointerEdit, ilsMain);
  buildBar(*tbBrowseWindow, rw::browseToolbarItems(), {}, txtPointer, ilsMain);
  // Fn only opens its menu.
  if (KeyedToolButton *fn = tbEditWindow->button(QStringLiteral("Fn")))
    if (auto *tb = qobject_cast<QToolButton *>(tbEditWindow->widgetForAction(fn->action())))
      tb->setPopupMode(QToolButton::InstantPopup);
  // The targets on offer are the shown record's when the menu opens.
  if (KeyedToolButton *upload = tbEditWindow->button(QStringLiteral("Upload")))
    if (upload->menu())
      connect(upload->menu(), &QMenu::aboutToShow, this, &frmMarcBrowse::subBuildUploadMenu);
}

void frmMarcBrowse::setBrowseButton(const QString &key, bool visible, bool enabled) {
  if (KeyedToolButton *b = tbBrowseWindow->button(key)) {
    b->setVisible(visible);
    b->setEnabled(enabled);
  }
}

// Flips between 0, the record view, and 1, the list view, then sets the buttons for the view just
// entered. Going back to the record view also loads the record the list cursor stands on.
void frmMarcBrowse::MARC_BROWSE_ChangeMarcBrowseMode() {
  m_iMarcShowMode = (m_iMarcShowMode + 1) % 2;
  auto show = [this](const char *key, bool on) {
    if (KeyedToolButton *b = tbBrowseWindow->button(QString::fromLatin1(key))) b->setVisible(on);
  };
  if (m_iMarcShowMode == 0) {
    show("Print", false);
    show("CallNoCheck", false);
    for (const char *key : kRecordViewButtons) show(key, true);
    txtPointer->show();
    // Row 0 is the header, so the record rows run from 1 to rows() - 1. With 12 records a cursor
    // on the header gives 1 and one past the end gives 12. With no records the second limit wins
    // and the result is 0.
    const int rows = spdMarcLine->rows() - 1;
    int active = spdMarcLine->row();
    if (active < 1) active = 1;
    if (active > rows) active = rows;
    txtPointer->setText(QString::number(active));
    // Showing a record or updating the linked windows can end with this window closed or deleted.
    // The pointer turns null on deletion and must be tested before m_bClosing, which is itself a
    // member of the window.
    QPointer<frmMarcBrowse> self(this);
    subShowRecordAt(txtPointer->text().toInt());
    if (!self || m_bClosing) return;
    subSyncLinkedWindows();
    if (!self || m_bClosing) return;
    spdMarcLine->hide();
  } else {
    show("Print", true);
    show("CallNoCheck", true);
    for (const char *key : kRecordViewButtons) show(key, false);
    txtPointer->hide();
    spdMarcLine->show();
    spdMarcLine->raise();
  }
  auto disable = [this](const char *key) {
    if (KeyedToolButton *b = tbBrowseWindow->button(QString::fromLatin1(key))) b->setEnabled(false);
  };
  // This comes after the visibility changes because it only greys buttons: in the record view an
  // acquisition-pool record still shows Modify, Delete and FindSame, but they take no click.
  if (m_iMarcLibType == MarcKindAcqPool) {
    disable("Modify");
    disable("Delete");
    disable("FindSame");
  } else if (m_iMarcLibType == MarcKindAuthority) {
    disable("FindSame");
  }
}

// Enables the add and delete copy buttons on both bars, or greys them with a reason. The tests run
// in order and the first that fails supplies the text: not a bibliographic record, retrospective
// mode off, holdings panel not open. An empty reason means that all three passed.
void frmMarcBrowse::CheckCreateItem() {
  const KeyedToolButton *project = tbBrowseWindow->button(QStringLiteral("Project"));
  // A greyed button takes no click to ask with: its tip says why.
  QString why;
  if (m_typCurMarc.intKind != MarcKindBiblio)
    why = QString::fromUtf8("只有书目记录有复本");
  else if (!g_blnRetroMode)
    why = QString::fromUtf8("请先在“文件”菜单中勾选“回溯状态”");
  else if (!project || project->value() != 1)
    why = QString::fromUtf8("请先打开业务窗口（Ctrl+P）");
  const bool on = why.isEmpty();
  for (KeyedToolBar *bar : {tbBrowseWindow, tbEditWindow})
    for (const char *key : {"AddItem", "DelItem"})
      if (KeyedToolButton *b = bar->button(QString::fromLatin1(key))) {
        QAction *a = b->action();
        // The original tip is kept on the action the first time through. Later calls start from it
        // again; adding to the current tip would pile up one reason after another.
        if (!a->property("plainToolTip").isValid()) a->setProperty("plainToolTip", b->toolTip());
        const QString plain = a->property("plainToolTip").toString();
        b->setToolTip(on ? plain : plain + QString::fromUtf8("：") + why);
        a->setStatusTip(on ? QString() : why);
        b->setEnabled(on);
      }
}

// Opens or closes the holdings panel from the record view; other kinds than bibliographic records
// are left alone. The Project buttons are set early because CheckCreateItem, at the end, reads the
// browse bar's value to decide on the copy buttons.
void frmMarcBrowse::MARC_BROWSE_ShowProject(bool blnShow) {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size() ||
      m_arrMarc[m_iCurMarc].intKind != MarcKindBiblio)
    return;
  m_bMARC_BROWSE_ShowProject = blnShow;
  for (KeyedToolBar *bar : {tbBrowseWindow, tbEditWindow})
    if (KeyedToolButton *b = bar->button(QStringLiteral("Project"))) b->setValue(blnShow ? 1 : 0);
  if (!blnShow) {
    spdProject->hide();
  } else {
    // Filling the panel runs code that may delete this window, as may the click hook further down,
    // so members are touched again only after the pointer has been tested.
    QPointer<frmMarcBrowse> self(this);
    subShowHoldingsFor(m_arrMarc[m_iCurMarc]);
    if (!self) return;
    spdProject->autoSizeRows(0, 0);
    // Row heights in the grid's unit, points.
    const int rows = spdProject->rows() - 1;
    const double header = spdProject->rowHeight(0) / 20.0;
    // Without copies there is no row 1 to measure, so the header's height stands in for it. A
    // stored height of 300 becomes 15.0 after the division by 20.
    const double row = rows > 0 ? spdProject->rowHeight(1) / 20.0 : header;
    m_iSplitTop = rw::splitTopForBrowsePanel(outerHeightTwips(), header, row, rows);
    spdProject->setFocus();
    // Behaves as if the first copy had been clicked, so the panel opens with a copy chosen. Row 1
    // exists only when there are copies.
    if (rows > 0) rw::recordWindowHooks().holdingsClick(*this, 1, 1);
    if (!self) return;
  }
  subArrangeLayout();
  // Takes the field and not blnShow, so that a change the calls above made to it is respected.
  spdProject->setVisible(m_bMARC_BROWSE_ShowProject);
  CheckCreateItem();
}

// The edit view's counterpart. It shows the grid before filling it, takes the split position from
// the number of rows alone, and hides lsvCheckInfo when the panel opens.
void frmMarcBrowse::MARC_EDIT_ShowProject(bool blnShow) {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size() ||
      m_arrMarc[m_iCurMarc].intKind != MarcKindBiblio)
    return;
  m_bMARC_BROWSE_ShowProject = blnShow;
  spdProject->setVisible(blnShow);
  // Only the browse bar's button is set here; it is the one CheckCreateItem reads below.
  if (KeyedToolButton *b = tbBrowseWindow->button(QStringLiteral("Project")))
    b->setValue(blnShow ? 1 : 0);
  if (blnShow) {
    QPointer<frmMarcBrowse> self(this);
    // Uses the record being edited, m_typCurMarc, where the record view passes the entry from the
    // list.
    subShowHoldingsFor(m_typCurMarc);
    if (!self) return;
    const int rows = spdProject->rows() - 1;
    m_iSplitTop = rw::splitTopForEditPanel(outerHeightTwips(), rows);
    lsvCheckInfo->hide();
    spdProject->setFocus();
    if (rows > 0) rw::recordWindowHooks().holdingsClick(*this, 1, 1);
    if (!self) return;
  }
  subArrangeLayout();
  CheckCreateItem();
}
