// The leg dialog filled with the mouse and the keys: every box clicked in the middle of what it
// holds and typed over. "Data", on which the dialog opens holding today, and "Data de Entrada",
// which takes the leg's date from the hotel, keep the dates typed over them.
#include "apoio_dialogos_viagem.h"
#include "support/main_teste.h"
#include "support/ponto_do_cursor.h"

#include "controls/edatas.h"
#include "movements/frm_mov_viagens_linhas.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace apoio_dialogos;
using Linhas = frmMovViagens_Linhas;

namespace {

// Clicks into the box and types; the text the box then holds.
QString escreve(QLineEdit *caixa, const QString &texto)
{
    QTest::mouseClick(caixa, Qt::LeftButton, {}, apoio::pontoDoCursor(caixa));
    QCoreApplication::processEvents();
    QTest::keyClicks(caixa, texto);
    QCoreApplication::processEvents();
    return caixa->text();
}

} // namespace

class TstFrmMovViagensLinhasRato : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void datesTypedOverAClickAreSaved();
};

void TstFrmMovViagensLinhasRato::datesTypedOverAClickAreSaved()
{
    const auto bd = baseDados(QStringLiteral("frm_linhas_rato"));
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    const FixedClock relogio(QDate(2026, 12, 15));
    Ecra ecra;
    RecordingPrompter prompter;
    prompter.answers = {2}; // no return leg
    QStringList visto;
    ExecutorModalGuiado runner({passo<Linhas>([&](Linhas &f) {
        QCOMPARE(f.edatData()->ConteudoAMD(), QStringLiteral("2026-12-15"));
        QCOMPARE(QApplication::focusWidget(), f.edatData()->txtData());
        visto << escreve(f.edatData()->txtData(), QStringLiteral("11-01-2027"));
        visto << escreve(f.txtOrigem(), QStringLiteral("1"));
        visto << escreve(f.txtDestino(), QStringLiteral("2"));
        visto << escreve(f.txtHotel(), QStringLiteral("20"));
        // The hotel gave the check-in the leg's date; it is typed over, and so is the check-out.
        visto << escreve(f.edatEntrada()->txtData(), QStringLiteral("12-01-2027"));
        visto << escreve(f.edatSaida()->txtData(), QStringLiteral("14-01-2027"));
        QTest::mouseClick(f.cmdGravar(), Qt::LeftButton);
    })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);

    QCOMPARE(visto, QStringList({"11-01-2027", "1", "2", "20", "12-01-2027", "14-01-2027"}));
    QCOMPARE(mensagens(prompter), QStringList{"alertYesNo:Pretende efectuar o regresso?"});
    QCOMPARE(conteudo(ecra.viagens, {"Data", "Origem", "Destino", "Hotel", "HotelEntrada", "HotelSaida"}),
             QStringList{"11-01-2027|Lisboa|Porto|00020|12-01-2027|14-01-2027"});
}

ZELVANI_TEST_MAIN(TstFrmMovViagensLinhasRato)
#include "tst_frm_mov_viagens_linhas_rato.moc"
