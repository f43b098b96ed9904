# Makes the Store database the db, gui and e2e tests copy:
#   cmake -DTOOL=<velmar-storedb> -DROOT=<private server root> -P MakeStoreTemplate.cmake
# A template left by an earlier run is replaced; the tool has ended (and so
# detached) before any test copies the file.
if(NOT TOOL OR NOT ROOT)
  message(FATAL_ERROR "TOOL and ROOT must be given")
endif()
file(REMOVE "${ROOT}/template.fdb")
# Copies handed out in earlier runs (freshStoreDatabase); no test of this run has started yet.
file(GLOB old_copies "${ROOT}/scratch/store_*.fdb")
if(old_copies)
  file(REMOVE ${old_copies})
endif()
execute_process(
  COMMAND "${TOOL}" create "${ROOT}/template.fdb" --server-root "${ROOT}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${ROOT}/template.fdb")
# Copies handed out in earlier runs (freshStoreDatabase); no test of this run has started yet.
file(GLOB old_copies "${ROOT}/scratch/store_*.fdb")
if(old_copies)
  file(REMOVE ${old_copies})
endif()
  message(FATAL_ERROR "velmar-storedb create failed (${rc})")
endif()
