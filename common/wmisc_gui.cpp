/*
 * Reports an exception as a logged warning that carries its looked-up text.
 */
#include "common/wmisc_gui.h"

#include "common/language.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"

void showException(WWindow* parent, const Exception& error) {
  (void)parent;
  const String text = language.errorTextOf(error);
  // Passed through %s, so percent signs in the text stay literal.
  reportWarning("wmisc_gui", __LINE__, "%s", text.text());
}
