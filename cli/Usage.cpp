/*
 * Holds the command line tool's fixed texts and writes its usage errors. The two text functions
 * return views of string literals, which live as long as the program, so a caller may keep the
 * views without copying. WriteUsageError builds its text at run time and sends it to the Output it
 * is given.
 */
#include "cli/Usage.h"

#include "cli/Run.h"

#include <string>

namespace banksift::cli {

std::string_view UsageText() noexcept {
    // The raw literal prints as it stands, line breaks and leading spaces included, so
    // re-indenting it changes the help. It starts right after the parenthesis to avoid an empty
    // first line; a closing parenthesis followed by a double quote inside the text would end it
    // early.
    return R"(Usage: banksift-cli banks [--title] [OPTION...] LOG...
       banksift-cli ranges [OPTION...] LOG...
       banksift-cli free [--min N] [--bank-size K] [OPTION...] LOG...
       banksift-cli check (--range FIRST-LAST... | --ranges-from FILE) [OPTION...] LOG...
Reports the unused banks and the free space of code/data logs (.cdl). Several logs
are read as one: a bank is unused only when every log calls it unused, a byte is
free only when it is zero in every log, and the longest log sets the length.

Commands:
  banks     the unused and the used banks, as the report lists them (CR LF line ends)
  ranges    one line for each run of unused banks
  free      one line for each run of never-accessed bytes of at least --min bytes
  check     exit 1 when a byte in the ranges was accessed, with a line for each run

Options:
  --format text|csv|json  how a list is written (text by default)
  --title                 banks: the report's title first, on a line of its own
  --rom FILE              banks, ranges, free: the ROM of the logs, as the report's
                          ROM... takes it: each run's ROM offsets and whether the
                          ROM's bytes there are padding; an iNES ROM splits the
                          text into its PRG and CHR parts, and free names each
                          run's part
  --min N                 free: the shortest run listed, at least 16 bytes (256
                          by default)
  --bank-size K           free: the bank size that runs never cross: 4K (the
                          default), 8K, 16K or 32K
  --range FIRST-LAST      check: bytes to check, both included; may be repeated
  --ranges-from FILE      check: ranges one a line, as ranges and free print them
                          (ranges --rom in parts as CSV), or FIRST-LAST; - reads
                          standard input
  -h, --help              this text
  --version               the version
  --                      every argument after it is a log, even one that starts
                          with -
Numbers are decimal or 0x hexadecimal; sizes may end in K or KiB (1024 bytes).

Exit status: 0 done; 1 check found accessed bytes; 2 a usage error; 3 a log, the ROM
or a file could not be read, or the output could not be written.
)";
}

std::string_view VersionText() noexcept {
    // BANKSIFT_VERSION has to be a string literal, since the compiler joins it with its
    // neighbours.
    return "banksift-cli " BANKSIFT_VERSION "\n";
}

void WriteUsageError(Output& errors, std::string_view message) {
    std::string text(ProgramName);
    text += ": ";
    text += message;
    // The hint brings the line end that closes the message, so a message with one of its own would
    // leave an empty line between the two.
    text += "\nTry 'banksift-cli --help' for more information.\n";
    errors.write(text);
    errors.flush();
}

} // namespace banksift::cli
