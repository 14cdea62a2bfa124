// kbench drives plug-ins as the host does and prints our figures against the floors: a bare Go
// go-plugin server for start-up and exit, terraform's own terraform_data for whole commands.
package main

import (
	"flag"
	"fmt"
	"io/ioutil"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"time"
)

func main() {
	ours := flag.String("ours", "", "our provider binary")
	floor := flag.String("floor", "", "the bare Go go-plugin server")
	peer := flag.String("peer", "", "the bare Go provider that reads each record set with its own GET")
	readBackPeer := flag.String("readback-peer", "", "the Go provider that also reads back each create and update")
	proxy := flag.String("delayproxy", "", "the delay proxy (empty: no runs through it)")
	proxyLatency := flag.String("proxy-latency", "10ms,50ms", "one-way latencies of the runs through the proxy")
	keepAliveMS := flag.Int("keepalive-ms", 25, "idle time after which the proxy closes connections in its last run (0: no such run)")
	runs := flag.Int("runs", 20, "starts per target and mode")
	tf := flag.String("terraform", "terraform", "the host binary")
	emulator := flag.String("emulator", "", "kestovar-emulator binary (empty: no terraform runs)")
	launcher := flag.String("launcher", "", "the measuring launcher")
	records := flag.Int("records", 1000, "resources per configuration")
	rounds := flag.Int("rounds", 3, "apply and plan rounds")
	parallelism := flag.Int("parallelism", 10, "terraform -parallelism")
	latency := flag.Duration("latency", 20*time.Millisecond, "service latency")
	slowLatency := flag.Duration("slow-latency", 100*time.Millisecond, "the longer service latency of the peer comparison (0: none)")
	rateLimit := flag.Int("rate-limit", 50, "requests per second of the rate-limited runs (0: none)")
	burst := flag.Int("burst", 20, "burst of the rate-limited runs")
	bigZone := flag.Int("big-zone", 100000, "record sets of the zone of the one-record plans (0: none)")
	exportRecords := flag.Int("export-records", 10000, "record sets of the exported zone (0: none)")
	flag.Parse()
	latencies, err := durations(*proxyLatency)
	if *ours == "" || *floor == "" || err != nil || (*proxy != "" && len(latencies) == 0) {
		fmt.Fprintln(os.Stderr, "usage: kbench -ours BIN -floor BIN [-emulator BIN -launcher BIN] [-delayproxy BIN -proxy-latency D,D]")
		os.Exit(2)
	}
	// The processes run in other directories: every path is made absolute.
	for _, p := range []*string{ours, floor, peer, readBackPeer, proxy, emulator, launcher} {
		if *p != "" {
			abs, err := filepath.Abs(*p)
			if err != nil {
				fail(err)
			}
			*p = abs
		}
	}
	st, err := measureStarts(*ours, *floor, *runs)
	if err != nil {
		fail(err)
	}
	st.print(*runs)
	if *emulator == "" {
		return
	}
	root, err := ioutil.TempDir("", "kbench-tf")
	if err != nil {
		fail(err)
	}
	defer os.RemoveAll(root)
	emu, url, err := startEmulator(*emulator)
	if err != nil {
		fail(err)
	}
	defer func() { emu.Process.Kill(); emu.Wait() }()
	s := &tfSetup{terraform: *tf, provider: *ours, peer: *peer, launcher: *launcher,
		readBackPeer: *readBackPeer, delayProxy: *proxy, records: *records,
		parallelism: *parallelism, latency: *latency, slowLatency: *slowLatency,
		proxyLatencies: latencies, keepAlive: time.Duration(*keepAliveMS) * time.Millisecond,
		rateLimit: *rateLimit, burst: *burst, bigZone: *bigZone, root: root, emulatorURL: url}
	tr, err := measureTerraform(s, *rounds)
	if err != nil {
		emu.Process.Kill()
		fail(err)
	}
	tr.print(s, *rounds, st)
	tr.printPeer(s, *rounds)
	tr.printLimited(s)
	if s.bigZone > 0 {
		zt, err := measureZones(s, *rounds)
		if err != nil {
			emu.Process.Kill()
			fail(err)
		}
		zt.print(s, *rounds)
	}
	if *exportRecords > 0 {
		et, err := measureExport(s, *exportRecords, *rounds)
		if err != nil {
			emu.Process.Kill()
			fail(err)
		}
		et.print(s, *rounds)
	}
	if s.delayProxy == "" {
		return
	}
	pt, err := measureProxied(s, *rounds)
	if err != nil {
		emu.Process.Kill()
		fail(err)
	}
	pt.print(s, *rounds)
}

// durations reads a comma-separated list of durations; an empty text is an empty list.
func durations(list string) ([]time.Duration, error) {
	var out []time.Duration
	for _, item := range strings.FieldsFunc(list, func(r rune) bool { return r == ',' }) {
		d, err := time.ParseDuration(strings.TrimSpace(item))
		if err != nil {
			return nil, err
		}
		out = append(out, d)
	}
	return out, nil
}

func fail(err error) {
	fmt.Fprintln(os.Stderr, "kbench:", err)
	os.Exit(1)
}

type startTable struct {
	// per target ("ours", "floor") and mode ("mtls", "plaintext")
	host  map[string][]startSample
	share map[string][]time.Duration
}

func key(target, mode string) string { return target + "/" + mode }

// measureStarts interleaves the targets and modes, alternating which target goes first.
func measureStarts(ours, floor string, runs int) (*startTable, error) {
	cert, err := hostCertificate()
	if err != nil {
		return nil, err
	}
	t := &startTable{host: map[string][]startSample{}, share: map[string][]time.Duration{}}
	bins := map[string]string{"ours": ours, "floor": floor}
	for i := 0; i < runs; i++ {
		order := []string{"ours", "floor"}
		if i%2 == 1 {
			order = []string{"floor", "ours"}
		}
		for _, mode := range []string{"mtls", "plaintext"} {
			for _, target := range order {
				s, err := hostStart(bins[target], mode == "mtls")
				if err != nil {
					return nil, err
				}
				t.host[key(target, mode)] = append(t.host[key(target, mode)], s)
				pem := ""
				if mode == "mtls" {
					pem = cert
				}
				d, err := ownShare(bins[target], pem)
				if err != nil {
					return nil, err
				}
				t.share[key(target, mode)] = append(t.share[key(target, mode)], d)
			}
		}
	}
	return t, nil
}

func median(v []float64) float64 {
	if len(v) == 0 {
		return 0
	}
	s := append([]float64(nil), v...)
	sort.Float64s(s)
	n := len(s)
	if n%2 == 1 {
		return s[n/2]
	}
	return (s[n/2-1] + s[n/2]) / 2
}

func ms(d time.Duration) float64 { return float64(d) / float64(time.Millisecond) }

func (t *startTable) medianOf(target, mode string, f func(startSample) float64) float64 {
	var v []float64
	for _, s := range t.host[key(target, mode)] {
		v = append(v, f(s))
	}
	return median(v)
}

func (t *startTable) kills(target string) int {
	n := 0
	for _, mode := range []string{"mtls", "plaintext"} {
		for _, s := range t.host[key(target, mode)] {
			if s.killed {
				n++
			}
		}
	}
	return n
}

func row(name string, ours, floor float64, unit, target string) {
	ratio := "-"
	if floor > 0 {
		ratio = fmt.Sprintf("%.2fx", ours/floor)
	}
	fmt.Printf("%-46s %10.2f %10.2f %-4s %8s   %s\n", name, ours, floor, unit, ratio, target)
}

func header(title, floorName string) {
	fmt.Printf("\n%s\n%-46s %10s %10s %-4s %8s   %s\n", title, "measure", "ours", floorName, "", "ratio", "target")
}

func (t *startTable) print(runs int) {
	header(fmt.Sprintf("Start-up and exit under a go-plugin client (medians of %d starts, interleaved)", runs), "Go floor")
	for _, mode := range []string{"mtls", "plaintext"} {
		for _, m := range []struct {
			name   string
			f      func(startSample) float64
			target string
		}{
			{"start to connected", func(s startSample) float64 { return ms(s.connected) }, "<= 0.50x"},
			{"first call (GetSchema)", func(s startSample) float64 { return ms(s.firstCall) }, ""},
			{"Shutdown to exit", func(s startSample) float64 { return ms(s.shutdown) }, "<= 1.00x"},
		} {
			row(m.name+", "+mode, t.medianOf("ours", mode, m.f), t.medianOf("floor", mode, m.f), "ms", m.target)
		}
		var o, f []float64
		for _, d := range t.share[key("ours", mode)] {
			o = append(o, ms(d))
		}
		for _, d := range t.share[key("floor", mode)] {
			f = append(f, ms(d))
		}
		row("own share (spawn to handshake line), "+mode, median(o), median(f), "ms", "<= 0.25x")
	}
	mib := func(k int64) float64 { return float64(k) / 1024 }
	row("idle RSS after the first call, mtls", t.medianOf("ours", "mtls", func(s startSample) float64 { return mib(s.idleRSS) }),
		t.medianOf("floor", "mtls", func(s startSample) float64 { return mib(s.idleRSS) }), "MiB", "")
	row("peak RSS after the first call, mtls", t.medianOf("ours", "mtls", func(s startSample) float64 { return mib(s.peakRSS) }),
		t.medianOf("floor", "mtls", func(s startSample) float64 { return mib(s.peakRSS) }), "MiB", "<= 1.00x")
	row("idle threads, mtls", t.medianOf("ours", "mtls", func(s startSample) float64 { return float64(s.idleThreads) }),
		t.medianOf("floor", "mtls", func(s startSample) float64 { return float64(s.idleThreads) }), "", "")
	row("forced kills (2 s grace passed)", float64(t.kills("ours")), float64(t.kills("floor")), "", "0")
}
