// A text window for the tests to paste into and select in: each change of its text is
// written to the file named first on the command line (replaced whole); a second file
// names the text it starts with. Titled "tess-text".
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) return 2;
  QString path = QString::fromLocal8Bit(argv[1]);
  QPlainTextEdit edit;
  if (argc == 3) {
    QFile initial(QString::fromLocal8Bit(argv[2]));
    if (!initial.open(QIODevice::ReadOnly)) return 1;
    edit.setPlainText(QString::fromUtf8(initial.readAll()));
  }
  // Highlighted text is the PRIMARY selection, as in any X text window, also when the
  // selection is made by keys (Ctrl+A).
  QObject::connect(&edit, &QPlainTextEdit::selectionChanged, [&] {
    QString selected = edit.textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected, QClipboard::Selection);
  });
  edit.setWindowTitle("tess-text");
  QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(edit.toPlainText().toUtf8());
      file.commit();
    }
  });
  edit.resize(400, 200);
  edit.show();
  return app.exec();
}
