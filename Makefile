# Two commands set Tillora up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds and starts Tillora
#   make test  installs what is missing, builds and runs every test through ctest
#   make package  builds the Debian package build/tillora_*.deb
BUILD ?= build
DATA ?= $(CURDIR)/run-data
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench package clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(DATA)
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "Tillora needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY are empty)."; \
	  echo "Run 'make run' from a desktop session, or on a machine without a screen try: xvfb-run make run"; \
	  exit 1; \
	fi
	$(BUILD)/src/tillora --data-dir $(DATA)

# The printing tests print through a real CUPS scheduler onto PDF queues; the
# PostgreSQL tests use a throw-away server that is removed again afterwards,
# whatever ctest's outcome (which stays the target's outcome).
test: build
	@scripts/start-cups
	@scripts/start-postgres
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  cd $(CURDIR) && scripts/stop-postgres; exit $$status

# The benchmark measures the file and, beside it, a PostgreSQL server over
# loopback: a cluster of its own (folder and port apart from the test server's)
# that keeps fsync and synchronous_commit on, so that a saved sale waits for the
# disk. The bench makes a scratch database on it and drops it again; the
# cluster is removed afterwards, whatever the bench's outcome.
BENCH_PG_DIR ?= /tmp/tillora-pg-bench
BENCH_PG_PORT ?= 55433
bench: build
	@scripts/start-postgres --durable --port=$(BENCH_PG_PORT) $(BENCH_PG_DIR)
	@TILLORA_BENCH_PG="host=127.0.0.1 port=$(BENCH_PG_PORT) user=tillora_test password=tillora-test dbname=postgres" \
	  $(BUILD)/bench/tillora-bench; status=$$?; \
	  scripts/stop-postgres $(BENCH_PG_DIR); exit $$status

# Only the program and the package's files are built: cpack packs what the
# install rules lay out, without the tests and the benchmark.
package: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target tillora tillora_package_files
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
