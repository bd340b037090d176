#include "app/codigo_anterior.h"

#include <array>

namespace CodigoAnterior {

namespace {

constexpr std::array<Funcao, 16> Funcoes{{
    // The numbering's reservations, before the numbers were read in the savers' turn.
    {"zelvani_reserva_processos", "integer"},
    {"zelvani_reserva_processo", "text"},
    {"zelvani_proximo_por_reservar", ""},
    {"zelvani_limita_reservas", "integer"},
    {"zelvani_chave_processo", "numeric"},
    {"zelvani_processos_seguintes", ""},
    {"zelvani_processos_reservados", ""},
    {"zelvani_bloqueia_partilhado", "integer"},
    // A new trip's save: without the centre rows, without the legs.
    {"zelvani_numera_viagem", "character varying, character varying, character varying, character varying, json"},
    {"zelvani_numera_viagem",
     "character varying, character varying, character varying, character varying, json, json"},
    // ... and the number a saver expected before its turn.
    {"zelvani_escreve_prevista", "text, text, json"},
    {"zelvani_regista_numerada", "text, text, json, text, text, text, character varying, character varying"},
    {"zelvani_escreve_numerada", "text, text, json, json, text, text, text, character varying, character varying"},
    // The budget sums, of an earlier signature.
    {"zelvani_soma_orcamentos", "text[], text[], text[]"},
    // A user's delete by the record number alone.
    {"zelvani_apaga_utilizador", "bigint"},
    // The lock-order check of the program's own keys alone.
    {"zelvani_verifica_ordem", "integer"},
}};

// The budget triggers of earlier layouts.
constexpr std::array<Gatilho, 4> Gatilhos{{
    {"movviagens_ccustos", "m_trigger"},
    {"movviagens_ccustos", "m_trigger_ins"},
    {"movviagens_ccustos", "m_trigger_upd"},
    {"movviagens_ccustos", "m_trigger_del"},
}};

} // namespace

std::span<const Funcao> funcoes() { return Funcoes; }

std::span<const Gatilho> gatilhos() { return Gatilhos; }

QString assinatura(const Funcao &f)
{
    return QString::fromLatin1(f.nome) + u'(' + QString::fromLatin1(f.argumentos) + u')';
}

} // namespace CodigoAnterior
