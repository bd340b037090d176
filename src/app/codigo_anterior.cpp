#include "app/codigo_anterior.h"

#include <array>

namespace CodigoAnterior {

namespace {

constexpr std::array<Funcao, 15> Funcoes{{
    // The numbering's reservations, before the numbers were read in the savers' turn.
    {"zelvani_reserva_processos", "p_quantos integer"},
    {"zelvani_reserva_processo", "p_processo text"},
    {"zelvani_proximo_por_reservar", ""},
    {"zelvani_limita_reservas", "p_quantos integer"},
    {"zelvani_chave_processo", "p_n numeric"},
    {"zelvani_processos_seguintes", ""},
    {"zelvani_processos_reservados", ""},
    {"zelvani_bloqueia_partilhado", "p_chave integer"},
    // A new trip's save: without the centre rows, without the legs.
    {"zelvani_numera_viagem", "p_descricao character varying, p_utilizador character varying, "
                              "p_machinename character varying, p_opcao character varying, p_log json"},
    {"zelvani_numera_viagem", "p_descricao character varying, p_utilizador character varying, "
                              "p_machinename character varying, p_opcao character varying, p_log json, p_centros json"},
    // ... and the number a saver expected before its turn.
    {"zelvani_escreve_prevista", "p_chave text, p_numero text, p_pernas json"},
    {"zelvani_regista_numerada", "p_chave text, p_numero text, p_log json, p_autor text, p_data text, p_hora text, "
                                 "p_machinename character varying, p_opcao character varying"},
    {"zelvani_escreve_numerada", "p_chave text, p_numero text, p_pernas json, p_log json, p_autor text, p_data text, "
                                 "p_hora text, p_machinename character varying, p_opcao character varying"},
    // The budget sums, of an earlier signature.
    {"zelvani_soma_orcamentos", "p_centros text[], p_anos text[], p_meses text[]"},
    // A user's delete by the record number alone.
    {"zelvani_apaga_utilizador", "p_numregisto bigint"},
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
