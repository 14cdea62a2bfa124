package main

import (
	"bufio"
	"bytes"
	"encoding/json"
	"fmt"
	"io/ioutil"
	"net/http"
	"os"
	"os/exec"
	"path/filepath"
	"strconv"
	"strings"
	"syscall"
	"time"
)

// tfSetup is what the terraform runs need: the host, our provider behind the launcher that
// measures each of its processes, and a running emulator, reached directly or through `proxy`.
type tfSetup struct {
	terraform, provider, peer, launcher string
	readBackPeer, delayProxy            string
	records, parallelism                int
	latency, slowLatency                time.Duration
	proxyLatencies                      []time.Duration
	keepAlive                           time.Duration
	rateLimit, burst                    int
	bigZone                             int // record sets of the zone of the one-record plans
	root, emulatorURL                   string
	proxy                               *delayProxy
}

// tfRun is one terraform command and what the provider processes it started used.
type tfRun struct {
	wall, commandCPU time.Duration
	requests, grants int
	// through the proxy: what it counted
	connections proxyCounts
	processes   []providerProcess
	exitCode    int
	output      string
}

// providerProcess is one line of the launcher's log.
type providerProcess struct {
	cpu, launcherCPU time.Duration
	maxRSS           int64 // KiB
	threads, tcp     int
	madeConnections  bool
}

func (s *tfSetup) admin(method, path, body string) ([]byte, error) {
	req, err := http.NewRequest(method, s.emulatorURL+path, strings.NewReader(body))
	if err != nil {
		return nil, err
	}
	req.Header.Set("Content-Type", "application/json")
	resp, err := http.DefaultClient.Do(req)
	if err != nil {
		return nil, err
	}
	defer resp.Body.Close()
	data, _ := ioutil.ReadAll(resp.Body)
	if resp.StatusCode/100 != 2 {
		return nil, fmt.Errorf("emulator %s %s: %d %s", method, path, resp.StatusCode, data)
	}
	return data, nil
}

// resetService empties the emulator and gives every service request `latency`.
func (s *tfSetup) resetService(latency time.Duration) error {
	if _, err := s.admin("POST", "/__admin/reset", ""); err != nil || latency == 0 {
		return err
	}
	fault := fmt.Sprintf(`{"method":"*","path":"/v1/","count":1000000000,"delay_ms":%d}`,
		latency.Milliseconds())
	_, err := s.admin("POST", "/__admin/faults", fault)
	return err
}

// limitRate turns the emulator's rate-limit mode on: a 429 with "Retry-After: 1" beyond it.
func (s *tfSetup) limitRate() error {
	_, err := s.admin("PUT", "/__admin/ratelimit", fmt.Sprintf(
		`{"requests_per_second":%d,"burst":%d,"retry_after":"1"}`, s.rateLimit, s.burst))
	return err
}

func (s *tfSetup) pageSize() (int, error) {
	data, err := s.admin("GET", "/__admin/config", "")
	if err != nil {
		return 0, err
	}
	var c struct {
		PageSize int `json:"page_size"`
	}
	err = json.Unmarshal(data, &c)
	return c.PageSize, err
}

// requestTraffic is what the emulator's request log shows since it was last emptied.
type requestTraffic struct {
	requests, tooMany, busiestSecond int
	// POST, PUT and DELETE of record sets: all, those not answered 2xx (0: the connection was
	// dropped), and the record sets that got more than one
	changes, failedChanges, changedTwice int
}

func (s *tfSetup) traffic() (requestTraffic, error) {
	var t requestTraffic
	data, err := s.admin("GET", "/__admin/requests", "")
	if err != nil {
		return t, err
	}
	var entries []struct {
		Method string `json:"method"`
		Path   string `json:"path"`
		Status int    `json:"status"`
		TimeMS int64  `json:"time_ms"`
	}
	if err := json.Unmarshal(data, &entries); err != nil {
		return t, err
	}
	perSecond := map[int64]int{}
	perRecordSet := map[string]int{}
	for _, e := range entries {
		t.requests++
		if e.Status == 429 {
			t.tooMany++
		}
		perSecond[e.TimeMS/1000]++
		if perSecond[e.TimeMS/1000] > t.busiestSecond {
			t.busiestSecond = perSecond[e.TimeMS/1000]
		}
		if (e.Method == "POST" || e.Method == "PUT" || e.Method == "DELETE") &&
			strings.Contains(e.Path, "/rrsets/") {
			t.changes++
			if e.Status/100 != 2 {
				t.failedChanges++
			}
			key := strings.Join(strings.FieldsFunc(e.Path, func(r rune) bool { return r == '/' }), "/")
			if perRecordSet[key]++; perRecordSet[key] == 2 {
				t.changedTwice++
			}
		}
	}
	return t, nil
}

func (s *tfSetup) stats() (requests, grants int, err error) {
	data, err := s.admin("GET", "/__admin/stats", "")
	if err != nil {
		return 0, 0, err
	}
	var st struct {
		TokenGrants int `json:"token_grants"`
		Requests    int `json:"requests"`
	}
	err = json.Unmarshal(data, &st)
	return st.Requests, st.TokenGrants, err
}

// workspace writes a configuration of `records` resources: of a kestovar provider (ours or the
// peer) in `zone`, named "r0", "r1" …, or of terraform's own floor when `zone` is empty.
func (s *tfSetup) workspace(name, zone string, records int) (string, error) {
	dir := filepath.Join(s.root, name)
	if err := os.MkdirAll(dir, 0o755); err != nil {
		return "", err
	}
	config := fmt.Sprintf(`resource "terraform_data" "r" {
  count = %d
  input = "r${count.index}"
}
`, records)
	if zone != "" {
		config = fmt.Sprintf(`terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

provider "kestovar" {}

variable "ttl" {
  default = "300"
}

resource "kestovar_record" "r" {
  count = %d
  zone  = %q
  name  = "r${count.index}"
  type  = "A"
  ttl   = var.ttl
  rdata = ["192.0.2.1"]
}
`, records, zone)
	}
	return dir, ioutil.WriteFile(filepath.Join(dir, "main.tf"), []byte(config), 0o644)
}

func (s *tfSetup) cliConfig() (string, error) {
	bin := filepath.Join(s.root, "providers")
	if err := os.MkdirAll(bin, 0o755); err != nil {
		return "", err
	}
	link := filepath.Join(bin, "terraform-provider-kestovar")
	os.Remove(link)
	if err := os.Symlink(s.launcher, link); err != nil {
		return "", err
	}
	path := filepath.Join(s.root, "cli.tfrc")
	config := fmt.Sprintf("provider_installation {\n  dev_overrides {\n    \"kestovar/kestovar\" = %q\n  }\n  direct {}\n}\n", bin)
	return path, ioutil.WriteFile(path, []byte(config), 0o644)
}

// run runs one terraform command in `dir` with `provider` and gathers what its provider
// processes used; a command that fails is an error.
func (s *tfSetup) run(dir, cliConfig, provider string, args ...string) (tfRun, error) {
	return s.runWith(nil, dir, cliConfig, provider, args...)
}

// runWith is run with the variables `env` ("NAME=value") added to the command's environment.
func (s *tfSetup) runWith(env []string, dir, cliConfig, provider string, args ...string) (tfRun, error) {
	r, err := s.runCommand(env, dir, cliConfig, provider, args...)
	if err == nil && r.exitCode != 0 {
		err = fmt.Errorf("terraform %s in %s: exit code %d\n%s", args[0], dir, r.exitCode, tail(r.output))
	}
	return r, err
}

// runCommand is runWith that gives a failing command's exit code and output instead of an error.
func (s *tfSetup) runCommand(extra []string, dir, cliConfig, provider string, args ...string) (tfRun, error) {
	var r tfRun
	log := filepath.Join(s.root, "launcher.log")
	os.Remove(log)
	req0, grants0, err := s.stats()
	if err != nil {
		return r, err
	}
	baseURL, extraEnv := s.emulatorURL+"/", []string{}
	var conn0 proxyCounts
	if s.proxy != nil {
		if conn0, err = s.proxy.counts(); err != nil {
			return r, err
		}
		baseURL, extraEnv = s.proxy.url+"/", []string{"SSL_CERT_FILE=" + s.proxy.certFile}
	}
	cmd := exec.Command(s.terraform, append(args, "-no-color", "-input=false",
		fmt.Sprintf("-parallelism=%d", s.parallelism))...)
	cmd.Dir = dir
	env := []string{}
	for _, kv := range os.Environ() {
		if !strings.HasPrefix(kv, "TF_") {
			env = append(env, kv)
		}
	}
	cmd.Env = append(env,
		"CHECKPOINT_DISABLE=1", "TF_IN_AUTOMATION=1", "TF_INPUT=0",
		"TF_CLI_CONFIG_FILE="+cliConfig,
		"KESTOVAR_USERNAME=bench", "KESTOVAR_PASSWORD=bench-password",
		// The destroy rows empty their zones on purpose.
		"KESTOVAR_ALLOW_ZONE_DELETES=all",
		"KESTOVAR_BASEURL="+baseURL,
		"KESTOVAR_BENCH_PROVIDER="+provider,
		"KESTOVAR_BENCH_LOG="+log)
	cmd.Env = append(append(cmd.Env, extraEnv...), extra...)
	var out bytes.Buffer
	cmd.Stdout, cmd.Stderr = &out, &out
	t0 := time.Now()
	err = cmd.Run()
	r.wall = time.Since(t0)
	r.output = out.String()
	if exit, ok := err.(*exec.ExitError); ok {
		r.exitCode = exit.ExitCode()
	} else if err != nil {
		return r, fmt.Errorf("terraform %s in %s: %v", args[0], dir, err)
	}
	ru := cmd.ProcessState.SysUsage().(*syscall.Rusage)
	r.commandCPU = time.Duration(ru.Utime.Nano() + ru.Stime.Nano())
	req1, grants1, err := s.stats()
	if err != nil {
		return r, err
	}
	r.requests, r.grants = req1-req0, grants1-grants0
	if s.proxy != nil {
		conn1, err := s.proxy.counts()
		if err != nil {
			return r, err
		}
		r.connections = conn1.minus(conn0)
	}
	r.processes, err = readLauncherLog(log)
	// The launchers' sampling is the bench's work, not the command's.
	for _, p := range r.processes {
		r.commandCPU -= p.launcherCPU
	}
	return r, err
}

func tail(s string) string {
	if len(s) > 4000 {
		return s[len(s)-4000:]
	}
	return s
}

// readLauncherLog reads "cpu_us=N maxrss_kib=N threads=N tcp=N launcher_cpu_us=N" lines; a
// missing log means the command started no provider.
func readLauncherLog(path string) ([]providerProcess, error) {
	f, err := os.Open(path)
	if os.IsNotExist(err) {
		return nil, nil
	}
	if err != nil {
		return nil, err
	}
	defer f.Close()
	var out []providerProcess
	sc := bufio.NewScanner(f)
	for sc.Scan() {
		var p providerProcess
		for _, field := range strings.Fields(sc.Text()) {
			kv := strings.SplitN(field, "=", 2)
			if len(kv) != 2 {
				continue
			}
			v, _ := strconv.ParseInt(kv[1], 10, 64)
			switch kv[0] {
			case "cpu_us":
				p.cpu = time.Duration(v) * time.Microsecond
			case "launcher_cpu_us":
				p.launcherCPU = time.Duration(v) * time.Microsecond
			case "maxrss_kib":
				p.maxRSS = v
			case "threads":
				p.threads = int(v)
			case "tcp":
				p.tcp = int(v)
			}
		}
		p.madeConnections = p.tcp > 0
		out = append(out, p)
	}
	return out, sc.Err()
}

// startEmulator runs the emulator on a free loopback port; the caller kills the process.
func startEmulator(binary string) (*exec.Cmd, string, error) {
	cmd := exec.Command(binary, "--port", "0", "--host", "127.0.0.1", "--user", "bench:bench-password")
	cmd.Stderr = ioutil.Discard
	out, err := cmd.StdoutPipe()
	if err != nil {
		return nil, "", err
	}
	if err := cmd.Start(); err != nil {
		return nil, "", err
	}
	line, err := bufio.NewReader(out).ReadString('\n')
	if err != nil {
		cmd.Process.Kill()
		cmd.Wait()
		return nil, "", fmt.Errorf("emulator: no port line: %v", err)
	}
	return cmd, "http://127.0.0.1:" + strings.TrimSpace(line), nil
}
