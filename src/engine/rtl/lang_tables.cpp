// The texts of the shipped language modules, in item order (see
// lang_module.h). A null entry takes the English text of the same item; the
// English error descriptions are the VM's own table (builtinGenCodeText).
#include "rtl/lang_tables.h"

namespace xb::rtl {
namespace {

// Items 0..5, months, days, national messages.
#define LK_NATMSG_EN                                                                              \
  "Database Files    # Records    Last Update     Size", "Do you want more samples?", "Page No.", \
      "** Subtotal **", "* Subsubtotal *", "*** Total ***", "Ins", "   ", "Invalid date", "Range: ", " - ", "Y/N", \
      "INVALID EXPRESSION"

// The built-in English module, read by index as laid out in lang_module.h. Items 0..5 identify it
// and give code page "437", 6..17 are months, 18..24 are days from Sunday and 25..37 are national
// messages. The error description for generic code g sits at 38 + g. Only code 0 has its own text
// here; codes 1..50 (indexes 39..88) are null and come from the VM's table. The 26 internal error
// texts at 89..114 keep printf-style %d and %s markers. Items 115..117 hold the date format and
// the yes and no letters.
const char* const kEnglish[] = {
    "en", "English", "English", "EN", "437", "",
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December",
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    LK_NATMSG_EN,
    // Error descriptions 0..50; 1..50 are the VM's own texts.
    "Unknown error", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // Internal errors.
    "Unrecoverable error %d: ", "Error recovery failure", "No ERRORBLOCK() for error",
    "Too many recursive error handler calls", "RDD invalid or failed to load", "Invalid method type from %s",
    "hb_xgrab can't allocate memory", "hb_xrealloc called with a NULL pointer",
    "hb_xrealloc called with an invalid pointer", "hb_xrealloc can't reallocate memory",
    "hb_xfree called with an invalid pointer", "hb_xfree called with a NULL pointer",
    "Can't locate the starting procedure: '%s'", "No starting procedure", "Unsupported VM opcode",
    "Symbol item expected from %s", "Invalid symbol type for self from %s", "Codeblock expected from %s",
    "Incorrect item type on the stack trying to pop from %s", "Stack underflow",
    "An item was going to be copied to itself from %s", "Invalid symbol item passed as memvar %s",
    "Memory buffer overflow", "hb_xgrab requested to allocate zero bytes",
    "hb_xrealloc requested to resize to zero bytes", "hb_xalloc requested to allocate zero bytes",
    "YYYY/MM/DD", "Y", "N",
};

// Internal errors stay English in the other modules (26 nulls).
#define LK_INTERNAL_FALLBACK                                                                              \
  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, \
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, \
      nullptr, nullptr

// Spanish writes out every error description from code 0 to 50 in the same generic-code order, so
// code 5 is "División por cero" at index 43. The code page item reads "UTF8", matching the UTF-8
// text of the entries. The 26 internal errors are null and take the English texts. The yes and no
// letters at 116 and 117 are "S" and "N", the same letters as the "S/N" national message at index
// 36, and the date format puts the day first.
const char* const kSpanish[] = {
    "es", "Spanish", "Español", "ES", "UTF8", "",
    "Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre",
    "Noviembre", "Diciembre",
    "Domingo", "Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado",
    "Ficheros de Datos # Registros  Última Actualiz. Tamaño", "¿Quiere más ejemplos?", "Página",
    "** Subtotal **", "* Subsubtotal *", "*** Total ***", "Ins", "   ", "Fecha no válida", "Rango: ", " - ",
    "S/N", "EXPRESION NO VALIDA",
    "Error desconocido", "Error de argumento", "Error de rango", "Desbordamiento de cadena",
    "Desbordamiento numérico", "División por cero", "Error numérico", "Error de sintaxis",
    "Operación demasiado compleja", "", "", "Memoria insuficiente", "Función no definida",
    "Método no exportado", "La variable no existe", "El alias no existe", "Variable no exportada",
    "Caracteres no válidos en el alias", "El alias ya está en uso", "", "Error de creación",
    "Error de apertura", "Error de cierre", "Error de lectura", "Error de escritura", "Error de impresión", "",
    "", "", "", "Operación no soportada", "Límite excedido", "Corrupción detectada", "Error de tipo de datos",
    "Error de ancho de datos", "Area de trabajo no usada", "Area de trabajo no indexada", "Se requiere exclusivo",
    "Se requiere bloqueo", "Escritura no permitida", "Fallo en bloqueo de añadido", "Fallo en bloqueo", "", "",
    "", "Fallo en el destructor del objeto", "acceso al array", "asignación al array", "dimensión del array",
    "no es un array", "condicional",
    LK_INTERNAL_FALLBACK,
    "DD/MM/YYYY", "S", "N",
};

// German follows the Spanish layout item for item, so code 5 is "Division durch Null" at index 43
// and the internal errors are null. Its date format separates day, month and year with dots. The
// yes letter is "J", paired with "N" and with the "J/N" message at index 36.
const char* const kGerman[] = {
    "de", "German", "Deutsch", "DE", "UTF8", "",
    "Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
    "Dezember",
    "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag",
    "Datenbanken       # Sätze      Letzte Änderung Größe", "Wollen Sie weitere Beispiele?", "Seite",
    "** Zwischensumme **", "* Teilsumme *", "*** Summe ***", "Einf", "   ", "Ungültiges Datum", "Bereich: ",
    " - ", "J/N", "UNGÜLTIGER AUSDRUCK",
    "Unbekannter Fehler", "Parameterfehler", "Bereichsfehler", "Zeichenkettenüberlauf", "Zahlenüberlauf",
    "Division durch Null", "Numerischer Fehler", "Syntaxfehler", "Operation zu komplex", "", "",
    "Zu wenig Speicher", "Undefinierte Funktion", "Methode nicht exportiert", "Variable existiert nicht",
    "Alias existiert nicht", "Variable nicht exportiert", "Ungültige Zeichen im Alias", "Alias bereits vergeben",
    "", "Fehler beim Erstellen", "Fehler beim Öffnen", "Fehler beim Schließen", "Lesefehler", "Schreibfehler",
    "Druckfehler", "", "", "", "", "Operation nicht unterstützt", "Grenze überschritten",
    "Beschädigung festgestellt", "Datentypfehler", "Datenbreitenfehler", "Arbeitsbereich nicht belegt",
    "Arbeitsbereich nicht indiziert", "Exklusiver Zugriff nötig", "Sperre nötig", "Schreiben nicht erlaubt",
    "Anhängesperre fehlgeschlagen", "Sperre fehlgeschlagen", "", "", "", "Fehler im Objekt-Destruktor",
    "Array-Zugriff", "Array-Zuweisung", "Array-Dimension", "kein Array", "bedingt",
    LK_INTERNAL_FALLBACK,
    "DD.MM.YYYY", "J", "N",
};

// French keeps the same order, so code 20 "Erreur de création" lands at index 58 and the internal
// errors are null. The yes letter is "O", paired with "N" and with the "O/N" message at index 36.
// The date format is day first with slashes.
const char* const kFrench[] = {
    "fr", "French", "Français", "FR", "UTF8", "",
    "Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre", "Octobre",
    "Novembre", "Décembre",
    "Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi",
    "Bases de données  # Enreg.     Mise à jour     Taille", "Voulez-vous d'autres exemples ?", "Page",
    "** Sous-total **", "* Sous-sous-total *", "*** Total ***", "Ins", "   ", "Date invalide", "Plage : ",
    " - ", "O/N", "EXPRESSION INVALIDE",
    "Erreur inconnue", "Erreur d'argument", "Erreur de limite", "Dépassement de chaîne",
    "Dépassement numérique", "Division par zéro", "Erreur numérique", "Erreur de syntaxe",
    "Opération trop complexe", "", "", "Mémoire insuffisante", "Fonction non définie", "Méthode non exportée",
    "La variable n'existe pas", "L'alias n'existe pas", "Variable non exportée",
    "Caractères invalides dans l'alias", "Alias déjà utilisé", "", "Erreur de création",
    "Erreur d'ouverture", "Erreur de fermeture", "Erreur de lecture", "Erreur d'écriture", "Erreur d'impression",
    "", "", "", "", "Opération non supportée", "Limite dépassée", "Corruption détectée", "Erreur de type",
    "Erreur de largeur", "Zone de travail non utilisée", "Zone de travail non indexée", "Accès exclusif requis",
    "Verrou requis", "Écriture interdite", "Échec du verrou d'ajout", "Échec du verrou", "", "", "",
    "Échec du destructeur d'objet", "accès au tableau", "affectation au tableau", "dimension du tableau",
    "pas un tableau", "conditionnel",
    LK_INTERNAL_FALLBACK,
    "DD/MM/YYYY", "O", "N",
};

// Portuguese uses the same layout: code 11 "Memória insuficiente" is at index 49, and the last
// error description, code 50 "condicional", is at 88. The internal errors are null. The yes and no
// letters are "S" and "N", as in the "S/N" message, and the date format is day first.
const char* const kPortuguese[] = {
    "pt", "Portuguese", "Português", "PT", "UTF8", "",
    "Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro", "Outubro",
    "Novembro", "Dezembro",
    "Domingo", "Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira", "Sábado",
    "Arquivos de Dados # Registros  Última Atualiz. Tamanho", "Deseja mais exemplos?", "Página",
    "** Subtotal **", "* Subsubtotal *", "*** Total ***", "Ins", "   ", "Data inválida", "Faixa: ", " - ",
    "S/N", "EXPRESSÃO INVÁLIDA",
    "Erro desconhecido", "Erro de argumento", "Erro de limite", "Estouro de cadeia", "Estouro numérico",
    "Divisão por zero", "Erro numérico", "Erro de sintaxe", "Operação muito complexa", "", "",
    "Memória insuficiente", "Função não definida", "Método não exportado", "A variável não existe",
    "O alias não existe", "Variável não exportada", "Caracteres inválidos no alias", "Alias já em uso", "",
    "Erro de criação", "Erro de abertura", "Erro de fechamento", "Erro de leitura", "Erro de gravação",
    "Erro de impressão", "", "", "", "", "Operação não suportada", "Limite excedido", "Corrupção detectada",
    "Erro de tipo de dado", "Erro de tamanho de dado", "Área de trabalho não usada",
    "Área de trabalho não indexada", "Requer uso exclusivo", "Requer bloqueio", "Gravação não permitida",
    "Falha no bloqueio de inclusão", "Falha no bloqueio", "", "", "", "Falha no destrutor do objeto",
    "acesso ao array", "atribuição ao array", "dimensão do array", "não é um array", "condicional",
    LK_INTERNAL_FALLBACK,
    "DD/MM/YYYY", "S", "N",
};

// Each table must hold exactly kLangItemCount entries. A text added or dropped anywhere then fails
// the build instead of shifting every later index; one month missing would put "Sunday" in the
// December slot. Only the count is checked, so two texts swapped within a table still compile.
static_assert(sizeof(kEnglish) / sizeof(*kEnglish) == kLangItemCount);
static_assert(sizeof(kSpanish) / sizeof(*kSpanish) == kLangItemCount);
static_assert(sizeof(kGerman) / sizeof(*kGerman) == kLangItemCount);
static_assert(sizeof(kFrench) / sizeof(*kFrench) == kLangItemCount);
static_assert(sizeof(kPortuguese) / sizeof(*kPortuguese) == kLangItemCount);

// A module's index for shippedLanguage is its position here: English at 0, Portuguese at 4. A new
// module needs its table listed here as well as its own static_assert.
const char* const* const kShipped[] = {kEnglish, kSpanish, kGerman, kFrench, kPortuguese};

}  // namespace

// This is a bounds-checked lookup. With five tables, i from 0 to 4 gives a table and 5 or more
// gives nullptr, so a caller can walk the modules until the first null. The returned table still
// contains nulls of its own, each standing for the English entry of the same index.
const char* const* shippedLanguage(size_t i) {
  return i < sizeof(kShipped) / sizeof(kShipped[0]) ? kShipped[i] : nullptr;
}

}  // namespace xb::rtl
