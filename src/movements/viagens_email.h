#pragma once
// The five e-mails about a trip, composed from what the trip screen shows and from the master
// rows of its codes: recipient, copy, subject and body lines of each message, and the mailto:
// address text that hands a message to the desktop's mail program. Widget-free, so that every
// text is tested against a snapshot and a reader double.

#include "movements/viagens_dialogos.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace Viagens {

// A leg as its list cells show it.
struct PernaEmail {
    QString Data, Hora, Origem, Destino, ListaEspera, Hotel, HotelDesignacao, HotelEntrada, HotelSaida;
};

// The trip screen at the click: codes, captions beside them, ticks, legs in list order and the
// Valor cells of cost rows 1 to 8.
struct InstantaneoEmail {
    QString passageiro, agencia, motivoViagem, viatura, seguradora;
    QString lblPassageiro, lblMotivoViagem, lblViatura;
    bool comHotel = false, comViatura = false, comSeguro = false;
    std::vector<PernaEmail> pernas;
    std::array<QString, 8> custos;
};

struct PassageiroEmail {
    QString Designacao, NumPassageiro, BI, Contribuinte, Freguesia, Concelho, Contacto, Email, DataNascimento;
};

struct HotelEmail {
    QString Designacao, Email, EmailCC;
};

// The master rows the mails read by code (Null read as "").
class LeitorMestresEmail {
public:
    virtual ~LeitorMestresEmail() = default;
    virtual QString emailAgencia(const QString &agencia) = 0;
    virtual QString emailPassageiro(const QString &passageiro) = 0;
    virtual QString emailSeguradora(const QString &seguradora) = 0;
    virtual std::optional<PassageiroEmail> passageiro(const QString &passageiro) = 0;
    // The reason is a training reason (its Formacao is 1).
    virtual bool formacao(const QString &motivo) = 0;
    // The hotel's row when its HotelGrupo equals `grupo` (1 or 0).
    virtual std::optional<HotelEmail> hotel(const QString &hotel, int grupo) = 0;
};

struct MensagemEmail {
    QString para, cc, assunto;
    QStringList corpo; // every line, the signature's included
};

// What a click composes: a refusal to show (and the box to focus), or the messages in the
// order they are opened (none: nothing to send, nothing said).
struct ComposicaoEmail {
    enum class Foco { Nenhum, ComHotel, ComSeguro };
    QString recusa;
    Foco foco = Foco::Nenhum;
    std::vector<MensagemEmail> mensagens;
};

// Composes the mail `qual` for the trip `v`; `assinatura` are the user's signature lines.
// Errors of the reader pass through.
ComposicaoEmail CompoeEmail(EmailViagem qual, const InstantaneoEmail &v, LeitorMestresEmail &leitor,
                            const QStringList &assinatura);

// "mailto:" + to + "?" [+ "cc=" + cc + "&"] + "subject=" + subject + "&body=" + each body line
// followed by "%0D%0A"; every value percent-encoded as UTF-8, so that no character of a name
// or address can end a field or add one.
QString EnderecoEmail(const MensagemEmail &m);

// The log action of each button.
QString AccaoLogEmail(EmailViagem qual);

} // namespace Viagens
