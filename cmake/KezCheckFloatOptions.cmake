# Run with cmake -P: reads a build folder's compile_commands.json and fails
# when a C or C++ compilation could compute floating-point results that
# differ from another build's. Every lockstep peer must compute the same
# game state bit for bit, and code compiled into any program (a game, a
# tool, a fuzz target replaying a mission) can reach it through inline
# functions of the shared headers: no compilation may contract a multiply
# and an add into one fused step, nor use the fast-math shortcuts.
#
# Variables: DATABASE (the compile_commands.json).

if(NOT EXISTS "${DATABASE}")
  message(FATAL_ERROR "No compilation database at ${DATABASE}")
endif()
file(READ "${DATABASE}" json)
string(JSON count LENGTH "${json}")
if(count EQUAL 0)
  message(FATAL_ERROR "${DATABASE} lists no compilations")
endif()
set(faults "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON entry GET "${json}" ${i})
  string(JSON file GET "${entry}" file)
  string(JSON command ERROR_VARIABLE missing GET "${entry}" command)
  if(missing)
    string(JSON command GET "${entry}" arguments)
  endif()
  if(NOT file MATCHES "\\.(c|cc|cpp|cxx)$")
    continue()
  endif()
  # The last -ffp-contract given is the one in force.
  string(REGEX MATCHALL "-ffp-contract=[a-z]+" contracts "${command}")
  list(LENGTH contracts n)
  set(contract "")
  if(n GREATER 0)
    list(GET contracts -1 contract)
  endif()
  if(NOT contract STREQUAL "-ffp-contract=off")
    list(APPEND faults "${file}: no -ffp-contract=off")
  endif()
  if(command MATCHES "-ffast-math|-Ofast|-funsafe-math-optimizations|-fassociative-math|-freciprocal-math")
    list(APPEND faults "${file}: fast-math option")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Compilations whose floating-point results may differ between builds:\n  ${text}")
endif()
message(STATUS "${count} compilations keep floating-point results the same everywhere")
