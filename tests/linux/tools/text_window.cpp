// A text window for the tests to paste into: each change of its text is written to the
// file named on the command line (replaced whole). Titled "tess-text".
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  QString path = QString::fromLocal8Bit(argv[1]);
  QPlainTextEdit edit;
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
