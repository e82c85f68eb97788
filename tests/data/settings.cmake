# The settings store.
quorvel_test(data_settings_store_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp
             LIBS quorvel_data)
quorvel_test(data_alert_data_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlertDataTest.cpp
             LIBS quorvel_data)
