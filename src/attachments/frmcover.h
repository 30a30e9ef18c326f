#pragma once
// The cover dialog (封面图片): the picture of each ISBN of the record, shown
// from the database, deleted, or uploaded from a file. Modal.

#include <QDialog>
#include <QImage>

class QComboBox;
class QLabel;
class QPushButton;

class frmCover : public QDialog {
  Q_OBJECT
 public:
  explicit frmCover(QWidget *parent = nullptr);

  // The ISBNs, each followed by "|"; read by Form_Load.
  QString m_strISBN;

  void Form_Load();
  // Shows the picture of the ISBN's key: 1 BMP, 2 GIF, 0 another kind (or a
  // failure, the box left as it was), -1 none stored (the box shows the
  // default picture).
  int iShowCover(const QString &isbn, const QImage &defaultPicture = QImage());
  void cmdDel_Click();
  void cmdOpen_Click();

  // The picture shown, null when the box is empty.
  const QImage &picture() const { return m_picture; }
  // Sizes in twips, as the layout computes them: the picture box is 3000
  // wide unless the screen has no room for its height.
  int coverWidthTwips() const { return m_coverWidth; }
  int coverHeightTwips() const { return m_coverHeight; }
  int formHeightTwips() const { return m_formHeight; }

  QLabel *Label1 = nullptr;
  QComboBox *cboISBN = nullptr;
  QPushButton *cmdDel = nullptr;
  QPushButton *cmdOpen = nullptr;
  QLabel *imgCover = nullptr;

 private:
  void showPicture(const QImage &picture);
  void subFitCoverImage();

  QImage m_picture;
  int m_coverWidth = 3000;
  int m_coverHeight = 4005;
  int m_formHeight = 5205;
};
