// Text from outside kept within bounds: cut in the middle to a width and a
// number of lines, and whole in a tooltip that reads it as plain text.

#include <QFontMetricsF>
#include <QLabel>
#include <QTextDocument>
#include <QTextOption>
#include <QtTest>
#include <algorithm>

#include "platform/ui/TextoAcotado.h"

using namespace cotelor;

namespace {

constexpr QChar kCorte(0x200B);

QString Repetido(const QString& pieza, int veces) {
    QString texto;
    for (int i = 0; i < veces; ++i) texto += pieza;
    return texto;
}

// Whether every half of a surrogate pair has its other half beside it.
bool ParesEnteros(const QString& texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].isHighSurrogate() && (i + 1 >= texto.size() || !texto[i + 1].isLowSurrogate()))
            return false;
        if (texto[i].isLowSurrogate() && (i == 0 || !texto[i - 1].isHighSurrogate())) return false;
    }
    return true;
}

}  // namespace

class PruebaTextoAcotado : public QObject {
    Q_OBJECT

  private:
    static void Textos() {
        QTest::addColumn<QString>("texto");
        const QString cara = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("corto") << QStringLiteral("Puerto en uso: /dev/ttyS0 (elegido aquí)");
        QTest::newRow("marcado y escapes")
            << QStringLiteral("<img width=3000><h1>caja & \x1b[2J</h1>");
        QTest::newRow("lineas y espacios seguidos") << QStringLiteral("uno  dos\n\ntres\tcuatro");
        QTest::newRow("una palabra de mil")
            << QStringLiteral("en uso por (%1-fin)").arg(QString(1000, QLatin1Char('x')));
        QTest::newRow("mil palabras") << Repetido(QStringLiteral("palabra "), 1000).trimmed();
        QTest::newRow("fuera del plano basico") << Repetido(cara, 400);
        // Cut among many words, wherever the halves of a pair fall.
        QTest::newRow("fuera del plano basico, en palabras")
            << Repetido(cara + QLatin1Char(' '), 600);
        QTest::newRow("fuera del plano basico, en palabras corridas")
            << QStringLiteral("a") + Repetido(cara + QLatin1Char(' '), 600);
        QTest::newRow("marcas combinadas") << Repetido(QStringLiteral("e\u0301"), 400);
    }

  private slots:
    void laAyudaLeeElTextoYSeParte_data() { Textos(); }
    void seAcotaPorElMedio_data() { Textos(); }

    // The tooltip, as it is rendered, reads the text as it is, and breaks a
    // word that a tooltip's line could not hold.
    void laAyudaLeeElTextoYSeParte() {
        QFETCH(QString, texto);
        const QString ayuda = AyudaDeTexto(texto);
        QVERIFY(Qt::mightBeRichText(ayuda));
        QTextDocument documento;
        // A tooltip's label breaks only where a line may break.
        QTextOption opcion = documento.defaultTextOption();
        opcion.setWrapMode(QTextOption::WordWrap);
        documento.setDefaultTextOption(opcion);
        documento.setHtml(ayuda);
        QString leido = documento.toPlainText();
        QVERIFY(ParesEnteros(leido));
        QCOMPARE(leido.remove(kCorte), texto);
        documento.setTextWidth(600);
        // A line is at most 600 px, unless the font is so wide that the longest
        // stretch left whole (64 characters) is wider: never the whole word.
        const QFontMetricsF medida(documento.defaultFont());
        qreal ancho = 0;
        for (const QChar c : texto) ancho = std::max(ancho, medida.horizontalAdvance(c));
        const qreal limite = std::max<qreal>(600, ancho * 65);
        QVERIFY2(documento.idealWidth() <= limite,
                 qPrintable(QStringLiteral("%1 > %2").arg(documento.idealWidth()).arg(limite)));
    }

    // Within the width and lines, its two ends kept; whole when it fits, and
    // the label's tooltip holds it when it was cut.
    void seAcotaPorElMedio() {
        QFETCH(QString, texto);
        QLabel etiqueta;
        etiqueta.setTextFormat(Qt::PlainText);
        etiqueta.setWordWrap(true);
        const QFontMetrics medidas = etiqueta.fontMetrics();
        const int ancho = 400;
        const int lineas = 3;
        const auto cabe = [&](const QString& t) {
            const QRect caja =
                medidas.boundingRect(QRect(0, 0, ancho, 100000), Qt::TextWordWrap, t);
            return caja.width() <= ancho && caja.height() <= lineas * medidas.lineSpacing();
        };
        const QString visible = TextoAcotado(texto, medidas, ancho, lineas);
        QVERIFY(cabe(visible));
        QVERIFY(ParesEnteros(visible));
        if (cabe(texto)) {
            QCOMPARE(visible, texto);
        } else {
            QVERIFY(visible.contains(QChar(0x2026)));
            QVERIFY(visible.startsWith(texto.trimmed().left(2)));
            QVERIFY(visible.endsWith(texto.trimmed().right(2)));
        }

        MostrarAcotado(etiqueta, texto, ancho, lineas);
        QCOMPARE(etiqueta.text(), visible);
        if (visible == texto) {
            QVERIFY(etiqueta.toolTip().isEmpty());
        } else {
            QTextDocument ayuda;
            ayuda.setHtml(etiqueta.toolTip());
            QCOMPARE(ayuda.toPlainText().remove(kCorte), texto);
        }
    }
};

QTEST_MAIN(PruebaTextoAcotado)
#include "tst_texto_acotado.moc"
