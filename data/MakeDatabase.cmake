# Builds the supplied database from its SQL text:
#   cmake -DSQLITE3=... -DSCHEMA=... -DUPGRADES=a.sql;b.sql -DSEED=... -DOUT=... -P
file(REMOVE "${OUT}.tmp")
set(reads ".read ${SCHEMA}")
foreach(upgrade IN LISTS UPGRADES)
    list(APPEND reads ".read ${upgrade}")
endforeach()
execute_process(
    COMMAND "${SQLITE3}" -bail "${OUT}.tmp" ${reads} ".read ${SEED}"
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    file(REMOVE "${OUT}.tmp")
    message(FATAL_ERROR "sqlite3 could not build ${OUT}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
