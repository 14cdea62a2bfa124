package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"io/ioutil"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"time"
)

// delayProxy is a running delay proxy in front of the emulator: the base URL the provider is
// given, the certificate it is to trust, and where the proxy's counts are read.
type delayProxy struct {
	cmd                     *exec.Cmd
	url, statsURL, certFile string
}

// proxyCounts is what the proxy counted of the provider's connections.
type proxyCounts struct {
	TCP          int `json:"tcp_connections"`
	Handshakes   int `json:"tls_handshakes"`
	Resumed      int `json:"tls_resumed"`
	ServerClosed int `json:"closed_by_server"`
}

func (c proxyCounts) minus(o proxyCounts) proxyCounts {
	return proxyCounts{c.TCP - o.TCP, c.Handshakes - o.Handshakes, c.Resumed - o.Resumed,
		c.ServerClosed - o.ServerClosed}
}

// startProxy runs the delay proxy with `latency` one way, closing provider connections idle for
// `idleClose` (0: never); the caller stops it.
func (s *tfSetup) startProxy(latency, idleClose time.Duration) (*delayProxy, error) {
	cert := filepath.Join(s.root, "proxy-cert.pem")
	cmd := exec.Command(s.delayProxy, "-upstream", s.emulatorURL, "-cert", cert,
		"-latency", latency.String(), "-idle-close", idleClose.String())
	cmd.Stderr = ioutil.Discard
	out, err := cmd.StdoutPipe()
	if err != nil {
		return nil, err
	}
	if err := cmd.Start(); err != nil {
		return nil, err
	}
	p := &delayProxy{cmd: cmd, certFile: cert}
	line, err := bufio.NewReader(out).ReadString('\n')
	ports := strings.Fields(line)
	if err != nil || len(ports) != 2 {
		p.stop()
		return nil, fmt.Errorf("delay proxy: no port line: %q %v", line, err)
	}
	p.url, p.statsURL = "https://127.0.0.1:"+ports[0], "http://127.0.0.1:"+ports[1]+"/stats"
	return p, nil
}

func (p *delayProxy) stop() {
	p.cmd.Process.Kill()
	p.cmd.Wait()
}

func (p *delayProxy) counts() (proxyCounts, error) {
	var c proxyCounts
	resp, err := http.Get(p.statsURL)
	if err != nil {
		return c, err
	}
	defer resp.Body.Close()
	err = json.NewDecoder(resp.Body).Decode(&c)
	return c, err
}

// The providers of the proxied rows, in the order of their columns.
var proxiedNames = []string{"ours", "read-back peer", "bare peer"}

// proxiedCommands are the commands of one provider's workspace in a round: create the records,
// change their TTL, refresh them, delete them.
var proxiedCommands = []struct {
	name string
	args []string
}{
	{"apply", []string{"apply", "-auto-approve"}},
	{"update", []string{"apply", "-auto-approve", "-var", "ttl=600"}},
	{"plan", []string{"plan", "-detailed-exitcode", "-var", "ttl=600"}},
	{"destroy", []string{"destroy", "-auto-approve", "-var", "ttl=600"}},
}

// proxiedTable holds, per proxy latency, provider and command, the rounds' runs; and the one run
// of each provider and change command through the proxy that closes idle connections.
type proxiedTable struct {
	runs      map[time.Duration]map[string]map[string]*[]tfRun
	keepAlive map[string]map[string]limitedRun
}

// proxiedProviders are the providers of the proxied rows that are there, with their workspaces.
func (s *tfSetup) proxiedProviders() (names, binaries, dirs []string, err error) {
	for i, bin := range []string{s.provider, s.readBackPeer, s.peer} {
		if bin == "" {
			continue
		}
		dir, err := s.workspace(fmt.Sprintf("proxied%d", i), fmt.Sprintf("proxied%d.example.", i), s.records)
		if err != nil {
			return nil, nil, nil, err
		}
		names, binaries, dirs = append(names, proxiedNames[i]), append(binaries, bin), append(dirs, dir)
	}
	return names, binaries, dirs, nil
}

// measureProxied runs, per proxy latency and round, every command of proxiedCommands for each
// provider, interleaved; then one apply, update and destroy of each against the proxy that
// closes idle connections after the keep-alive, at the first latency.
func measureProxied(s *tfSetup, rounds int) (*proxiedTable, error) {
	cli, err := s.cliConfig()
	if err != nil {
		return nil, err
	}
	names, binaries, dirs, err := s.proxiedProviders()
	if err != nil {
		return nil, err
	}
	t := &proxiedTable{runs: map[time.Duration]map[string]map[string]*[]tfRun{},
		keepAlive: map[string]map[string]limitedRun{}}
	for _, latency := range s.proxyLatencies {
		byName := map[string]map[string]*[]tfRun{}
		for _, name := range names {
			byName[name] = map[string]*[]tfRun{}
		}
		var steps []tfStep
		for _, command := range proxiedCommands {
			for i, name := range names {
				to := &[]tfRun{}
				byName[name][command.name] = to
				steps = append(steps, tfStep{dirs[i], binaries[i], command.args, to})
			}
		}
		t.runs[latency] = byName
		p, err := s.startProxy(latency, 0)
		if err != nil {
			return nil, err
		}
		ps := *s
		ps.proxy = p
		err = ps.runRounds(rounds, 0, cli, steps)
		p.stop()
		if err != nil {
			return nil, err
		}
	}
	if s.keepAlive > 0 {
		if err := s.measureKeepAlive(t, names, binaries, dirs, cli); err != nil {
			return nil, err
		}
	}
	return t, nil
}

// measureKeepAlive runs each provider's changes through the proxy that closes idle connections:
// failures are counted, not fatal, and each command's request log is kept apart.
func (s *tfSetup) measureKeepAlive(t *proxiedTable, names, binaries, dirs []string, cli string) error {
	p, err := s.startProxy(s.proxyLatencies[0], s.keepAlive)
	if err != nil {
		return err
	}
	defer p.stop()
	ps := *s
	ps.proxy = p
	if err := s.resetService(0); err != nil {
		return err
	}
	for i, name := range names {
		os.Remove(filepath.Join(dirs[i], "terraform.tfstate"))
		os.Remove(filepath.Join(dirs[i], "terraform.tfstate.backup"))
		t.keepAlive[name] = map[string]limitedRun{}
		for _, command := range proxiedCommands {
			if command.name == "plan" {
				continue
			}
			if _, err := s.admin("DELETE", "/__admin/requests", ""); err != nil {
				return err
			}
			r, err := ps.runCommand(nil, dirs[i], cli, binaries[i], command.args...)
			if err != nil {
				return err
			}
			traffic, err := s.traffic()
			if err != nil {
				return err
			}
			t.keepAlive[name][command.name] = limitedRun{command.name, r, traffic, errorCount(r)}
		}
	}
	return nil
}

// errorCount counts the command's error diagnostics; a failed command shows at least one.
func errorCount(r tfRun) int {
	errs := strings.Count(r.output, "Error: ")
	if errs == 0 && r.exitCode != 0 {
		errs = 1
	}
	return errs
}

func proxiedHeader(title, last string) {
	fmt.Printf("\n%s\n%-46s %10s %10s %10s %-4s %8s   %s\n", title, "measure", proxiedNames[0],
		"read-back", "bare", "", "ratio", last)
}

// proxiedRow prints one measure of the three providers, a provider without runs as "-", and
// with `ratio` that of ours to the read-back peer's.
func proxiedRow(name, unit, target string, ratio bool, values map[string]float64) {
	format := "%10.0f"
	if unit == "s" {
		format = "%10.2f"
	}
	cells := make([]string, len(proxiedNames))
	for i, n := range proxiedNames {
		v, ok := values[n]
		cells[i] = fmt.Sprintf("%10s", "-")
		if ok {
			cells[i] = fmt.Sprintf(format, v)
		}
	}
	quotient := "-"
	if ours, peer := values[proxiedNames[0]], values[proxiedNames[1]]; peer > 0 && ratio {
		quotient = fmt.Sprintf("%.2fx", ours/peer)
	}
	fmt.Printf("%-46s %s %s %s %-4s %8s   %s\n", name, cells[0], cells[1], cells[2], unit, quotient, target)
}

func (t *proxiedTable) print(s *tfSetup, rounds int) {
	for _, latency := range s.proxyLatencies {
		proxiedHeader(fmt.Sprintf("%d kestovar_record through a TLS service %v away one way, -parallelism=%d (medians of %d rounds)",
			s.records, latency, s.parallelism, rounds), "(ours / read-back peer)")
		for _, command := range proxiedCommands {
			for _, m := range []struct {
				name, unit string
				f          func(tfRun) float64
			}{
				{command.name + " wall", "s", wallSeconds},
				{"  requests", "", requestCount},
				{"  TCP connections", "", func(r tfRun) float64 { return float64(r.connections.TCP) }},
				{"  TLS handshakes", "", func(r tfRun) float64 { return float64(r.connections.Handshakes) }},
				{"  of which resumed", "", func(r tfRun) float64 { return float64(r.connections.Resumed) }},
				{"  provider CPU", "s", func(r tfRun) float64 { return ms(providerCPU(r)) / 1000 }},
			} {
				values := map[string]float64{}
				for name, runs := range t.runs[latency] {
					values[name] = medianRuns(*runs[command.name], m.f)
				}
				proxiedRow(m.name, m.unit, "", true, values)
			}
		}
	}
	if len(t.keepAlive) == 0 {
		return
	}
	proxiedHeader(fmt.Sprintf("%d kestovar_record through the TLS service %v away that closes connections idle for %v",
		s.records, s.proxyLatencies[0], s.keepAlive), "target")
	for _, command := range proxiedCommands {
		if command.name == "plan" {
			continue
		}
		for _, m := range []struct {
			name, target string
			f            func(limitedRun) int
		}{
			{command.name + ": errors", "0", func(l limitedRun) int { return l.errors }},
			{"  exit code", "0", func(l limitedRun) int { return l.run.exitCode }},
			{"  requests", "", func(l limitedRun) int { return l.traffic.requests }},
			{"  changes sent", "", func(l limitedRun) int { return l.traffic.changes }},
			{"  changes not answered 2xx", "0", func(l limitedRun) int { return l.traffic.failedChanges }},
			{"  record sets changed more than once", "0", func(l limitedRun) int { return l.traffic.changedTwice }},
			{"  TCP connections", "", func(l limitedRun) int { return l.run.connections.TCP }},
			{"  connections the service closed", "", func(l limitedRun) int { return l.run.connections.ServerClosed }},
		} {
			values := map[string]float64{}
			for name, runs := range t.keepAlive {
				values[name] = float64(m.f(runs[command.name]))
			}
			proxiedRow(m.name, "", m.target, false, values)
		}
	}
}
