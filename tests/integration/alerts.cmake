# Each alert condition from the scripted marketplace, through the real pass and alert path.
if(TARGET quorvel-market AND TARGET quorvel_delivery AND TARGET quorvel_test_loopback)
  quorvel_test(integration_alert_road_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlertRoadTest.cpp
               LIBS quorvel_delivery quorvel_test_loopback quorvel_testbed_market
               LABELS integration)
  target_include_directories(integration_alert_road_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                             ${PROJECT_SOURCE_DIR}/tests/delivery)
  target_compile_definitions(integration_alert_road_test PRIVATE
                             QUORVEL_MARKET_BINARY="$<TARGET_FILE:quorvel-market>")
  add_dependencies(integration_alert_road_test quorvel-market)
endif()
