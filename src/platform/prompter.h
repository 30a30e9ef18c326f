#pragma once
// Every message box of the system goes through one prompter, so that a person
// gets a QMessageBox and a test gets scripted answers with a record of what
// was asked.

#include <QList>
#include <QString>

namespace orvelt {

// Button sets and answers keep the numbering the callers compare against.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum PromptAnswer { AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4,
                    AnswerIgnore = 5, AnswerYes = 6, AnswerNo = 7 };

// The box's icon: E error, I information, W warning, Q and S question.
enum class PromptIcon { None, Error, Information, Warning, Question };

struct PromptRequest {
  QChar type;  // the type letter the caller gave, or a blank
  PromptIcon icon = PromptIcon::None;
  QString title;
  QString text;
  PromptButtons buttons = PromptButtons::Ok;
  PromptAnswer defaultAnswer = AnswerOk;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptAnswer ask(const PromptRequest &request) = 0;
  // A free-text question (the input box); ok is false when the user cancels.
  virtual QString askText(const QString &title, const QString &label, const QString &initial,
                          bool *ok) = 0;
  // The same for a secret: what is typed is not shown. A prompter that
  // cannot hide it answers as cancelled.
  virtual QString askSecret(const QString &title, const QString &label, bool *ok) {
    (void)title;
    (void)label;
    if (ok) *ok = false;
    return {};
  }
};

// The process-wide prompter. Until one is installed, a console prompter that
// prints the text to stderr and answers the default is used, so that a
// program without windows never blocks on a box nobody can see.
Prompter &prompter();
// Installs p (not owned); null restores the console prompter.
void setPrompter(Prompter *p);

// While a batch job runs, its messages (boxes with only an OK button) are
// collected instead of shown, and shown once as one summary when the scope
// ends: an import of 10,000 records with failing records raises one box,
// not 10,000. Questions and text input still reach the person at once. A
// scope opened inside another hands its messages to the outer one. Lives on
// the stack of the job's thread, which is the prompter's.
class PromptScope final : public Prompter {
 public:
  struct Entry {
    PromptRequest request;
    int times = 0;
  };

  // title: the job's name, the summary box's title.
  explicit PromptScope(QString title);
  // Puts the prompter back, then shows the summary when anything was
  // collected (or hands it to the outer scope).
  ~PromptScope() override;
  PromptScope(const PromptScope &) = delete;
  PromptScope &operator=(const PromptScope &) = delete;

  PromptAnswer ask(const PromptRequest &request) override;
  QString askText(const QString &title, const QString &label, const QString &initial,
                  bool *ok) override;

  // The job's own closing message: the summary box shows it first, above
  // the messages collected, and is shown even when none was collected (an
  // outer scope collects it as one of its messages).
  void setClosing(const PromptRequest &closing);

  // Messages collected, repeats counted.
  int count() const { return m_count; }
  // Distinct messages in the order they first came.
  const QList<Entry> &entries() const { return m_entries; }
  // The box shown at the end: the count, each distinct message with how
  // often it came (the first kMaxListed), and the gravest icon.
  PromptRequest summary() const;
  static constexpr int kMaxListed = 10;

 private:
  void collect(const PromptRequest &request, int times);

  QString m_title;
  Prompter *m_outer;
  PromptScope *m_outerScope;
  QList<Entry> m_entries;
  int m_count = 0;
  bool m_hasClosing = false;
  PromptRequest m_closing;
};

}  // namespace orvelt
