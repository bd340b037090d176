// Arbitrary text through the stored-date and stored-time conversions: nothing may crash, and
// whatever comes back is either "" or a well-formed stored value that reads back the same.
//
// Input: the first byte chooses the regional values (bit 0: day-first 24-hour or month-first
// 12-hour) and the encoding of the rest (bit 1: UTF-8 or raw UTF-16, lone surrogates and all).
#include "prompter_calado.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/regionais.h"
#include "util/relogio.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class RelogioFixo final : public Relogio {
public:
    QDateTime agora() const override { return QDateTime(QDate(2024, 3, 20), QTime(10, 0), Qt::UTC); }
};

DefRegionais mesDiaAno()
{
    DefRegionais r = DefRegionais::portugal();
    r.FormatoDataCurta = QStringLiteral("MM/dd/yyyy");
    r.SeparadorData = QStringLiteral("/");
    r.FormatoHora = QStringLiteral("h:mm:ss tt");
    return r;
}

void exigir(bool condicao)
{
    if (!condicao)
        std::abort();
}

void verificarData(EDiv &ediv, const QString &r)
{
    if (r.isEmpty())
        return;
    exigir(r.size() == 10);
    const ConversaoRegional::Leitura l = ConversaoRegional::ler(r);
    exigir(l.tipo == ConversaoRegional::Tipo::Data && ConversaoRegional::dataAMD(l.data) == r);
    exigir(ediv.PData_IsDate(r));
    // The display of a stored date reads back to it.
    exigir(ediv.PData(ediv.GData(r), false, false) == r);
}

void verificarHora(const QString &r, bool comSegundos)
{
    if (r.isEmpty())
        return;
    exigir(r.size() == (comSegundos ? 8 : 5));
    const ConversaoRegional::Leitura l = ConversaoRegional::ler(r);
    exigir(l.tipo == ConversaoRegional::Tipo::Hora && ConversaoRegional::horaHMS(l.hora, comSegundos) == r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    if (tamanho < 1)
        return 0;
    static PrompterCalado prompter;
    static RelogioFixo relogio;
    static const bool instalado = [] {
        Prompter::instalar(&prompter);
        Relogio::instalar(&relogio);
        return true;
    }();
    (void)instalado;

    const uint8_t modo = dados[0];
    ++dados;
    --tamanho;
    DefRegionais::definir((modo & 1) ? mesDiaAno() : DefRegionais::portugal());
    QString texto;
    if (modo & 2) {
        texto.resize(qsizetype(tamanho / 2));
        std::memcpy(texto.data(), dados, (tamanho / 2) * 2);
    } else {
        texto = QString::fromUtf8(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    }

    EDiv ediv;
    for (const bool entrouDiaMesAno : {false, true}) {
        prompter.mensagens = 0;
        const QString comMensagem = ediv.PData(texto, entrouDiaMesAno, true);
        exigir(prompter.mensagens <= 1);
        // A refusal says why, unless nothing but blanks and date separators was typed.
        if (comMensagem.isEmpty() && prompter.mensagens == 0) {
            const QString &sep = DefRegionais::actuais().SeparadorData;
            for (const QChar c : texto)
                exigir(c == u' ' || sep.contains(c));
        }
        prompter.mensagens = 0;
        const QString calado = ediv.PData(texto, entrouDiaMesAno, false);
        exigir(prompter.mensagens == 0 && calado == comMensagem);
        verificarData(ediv, calado);
    }
    for (const bool comSegundos : {false, true}) {
        prompter.mensagens = 0;
        const QString comMensagem = ediv.PHora(texto, comSegundos, true);
        exigir(comMensagem.isEmpty() == (prompter.mensagens == 1));
        prompter.mensagens = 0;
        const QString calado = ediv.PHora(texto, comSegundos, false);
        exigir(prompter.mensagens == 0 && calado == comMensagem);
        verificarHora(calado, comSegundos);
    }
    ediv.GData(texto);
    ediv.GHora(texto, true, true);
    ediv.PData_IsDate(texto);
    ediv.ConvertToDate(texto, (modo & 4) != 0, true);
    return 0;
}
