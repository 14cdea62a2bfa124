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
// measures each of its processes, and a running emulator.
type tfSetup struct {
	terraform, provider, launcher string
	records, parallelism          int
	latency                       time.Duration
	root, emulatorURL             string
}

// tfRun is one terraform command and what the provider processes it started used.
type tfRun struct {
	wall, commandCPU time.Duration
	requests, grants int
	processes        []providerProcess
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

// resetService empties the emulator and gives every service request the configured latency.
func (s *tfSetup) resetService() error {
	if _, err := s.admin("POST", "/__admin/reset", ""); err != nil {
		return err
	}
	fault := fmt.Sprintf(`{"method":"*","path":"/v1/","count":1000000000,"delay_ms":%d}`,
		s.latency.Milliseconds())
	_, err := s.admin("POST", "/__admin/faults", fault)
	return err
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

// workspace writes a configuration of `records` resources: ours or terraform's own floor.
func (s *tfSetup) workspace(name string, ours bool) (string, error) {
	dir := filepath.Join(s.root, name)
	if err := os.MkdirAll(dir, 0o755); err != nil {
		return "", err
	}
	config := fmt.Sprintf(`resource "terraform_data" "r" {
  count = %d
  input = "r${count.index}"
}
`, s.records)
	if ours {
		config = fmt.Sprintf(`terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}

provider "kestovar" {}

resource "kestovar_record" "r" {
  count = %d
  zone  = "bench.example."
  name  = "r${count.index}"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.1"]
}
`, s.records)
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

// run runs one terraform command in `dir` and gathers what its provider processes used.
func (s *tfSetup) run(dir, cliConfig string, args ...string) (tfRun, error) {
	var r tfRun
	log := filepath.Join(s.root, "launcher.log")
	os.Remove(log)
	req0, grants0, err := s.stats()
	if err != nil {
		return r, err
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
		"KESTOVAR_BASEURL="+s.emulatorURL+"/",
		"KESTOVAR_BENCH_PROVIDER="+s.provider,
		"KESTOVAR_BENCH_LOG="+log)
	var out bytes.Buffer
	cmd.Stdout, cmd.Stderr = &out, &out
	t0 := time.Now()
	err = cmd.Run()
	r.wall = time.Since(t0)
	if err != nil {
		return r, fmt.Errorf("terraform %s in %s: %v\n%s", args[0], dir, err, tail(out.String()))
	}
	ru := cmd.ProcessState.SysUsage().(*syscall.Rusage)
	r.commandCPU = time.Duration(ru.Utime.Nano() + ru.Stime.Nano())
	req1, grants1, err := s.stats()
	if err != nil {
		return r, err
	}
	r.requests, r.grants = req1-req0, grants1-grants0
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
