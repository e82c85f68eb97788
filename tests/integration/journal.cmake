# Resumption and retries against the marketplace's failures.
if(TARGET quorvel-market AND TARGET quorvel_delivery)
  quorvel_test(integration_journal_road_test SOURCES JournalRoadTest.cpp
               LIBS quorvel_delivery quorvel_testbed_market LABELS integration)
  target_include_directories(integration_journal_road_test PRIVATE
                             ${PROJECT_SOURCE_DIR}/tests/delivery ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(integration_journal_road_test PRIVATE
                             QUORVEL_MARKET_BINARY="$<TARGET_FILE:quorvel-market>")
  add_dependencies(integration_journal_road_test quorvel-market)
endif()
