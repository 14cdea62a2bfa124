package main

import (
	"fmt"
	"os"
	"path/filepath"
	"time"
)

type tfTable struct {
	oursApply, oursPlan, floorApply, floorPlan []tfRun
	// the same at the longer latency, and the peer's at both
	slowOursApply, slowOursPlan                      []tfRun
	peerApply, peerPlan, slowPeerApply, slowPeerPlan []tfRun
	// one apply and plan against the rate-limited service
	limited  []limitedRun
	pageSize int
}

// limitedRun is one command against the rate-limited service.
type limitedRun struct {
	name    string
	run     tfRun
	traffic requestTraffic
	errors  int
}

type tfStep struct {
	dir, provider string
	args          []string
	to            *[]tfRun
}

// runRounds runs, per round, the steps on a fresh service with `latency` and no state.
func (s *tfSetup) runRounds(rounds int, latency time.Duration, cli string, steps []tfStep) error {
	for i := 0; i < rounds; i++ {
		for _, st := range steps {
			os.Remove(filepath.Join(st.dir, "terraform.tfstate"))
			os.Remove(filepath.Join(st.dir, "terraform.tfstate.backup"))
		}
		if err := s.resetService(latency); err != nil {
			return err
		}
		for _, st := range steps {
			r, err := s.run(st.dir, cli, st.provider, st.args...)
			if err != nil {
				return err
			}
			*st.to = append(*st.to, r)
		}
	}
	return nil
}

// measureTerraform runs, per round, an apply that creates the records and a plan that refreshes
// them, for our provider, terraform_data and the peer, interleaved; then ours and the peer at the
// longer latency; then one apply and plan of ours against the rate-limited service.
func measureTerraform(s *tfSetup, rounds int) (*tfTable, error) {
	cli, err := s.cliConfig()
	if err != nil {
		return nil, err
	}
	oursDir, err := s.workspace("ours", "bench.example.", s.records)
	if err != nil {
		return nil, err
	}
	floorDir, err := s.workspace("floor", "", s.records)
	if err != nil {
		return nil, err
	}
	peerDir, err := s.workspace("peer", "peer.example.", s.records)
	if err != nil {
		return nil, err
	}
	apply := []string{"apply", "-auto-approve"}
	plan := []string{"plan", "-detailed-exitcode"}
	t := &tfTable{}
	steps := []tfStep{
		{oursDir, s.provider, apply, &t.oursApply},
		{floorDir, s.provider, apply, &t.floorApply},
		{oursDir, s.provider, plan, &t.oursPlan},
		{floorDir, s.provider, plan, &t.floorPlan},
	}
	slow := []tfStep{
		{oursDir, s.provider, apply, &t.slowOursApply},
		{oursDir, s.provider, plan, &t.slowOursPlan},
	}
	if s.peer != "" {
		steps = append(steps, tfStep{peerDir, s.peer, apply, &t.peerApply},
			tfStep{peerDir, s.peer, plan, &t.peerPlan})
		slow = append(slow, tfStep{peerDir, s.peer, apply, &t.slowPeerApply},
			tfStep{peerDir, s.peer, plan, &t.slowPeerPlan})
	}
	if err := s.runRounds(rounds, s.latency, cli, steps); err != nil {
		return nil, err
	}
	if t.pageSize, err = s.pageSize(); err != nil {
		return nil, err
	}
	if s.peer != "" && s.slowLatency > 0 {
		if err := s.runRounds(rounds, s.slowLatency, cli, slow); err != nil {
			return nil, err
		}
	}
	if s.rateLimit > 0 {
		if err := s.measureLimited(t, oursDir, cli); err != nil {
			return nil, err
		}
	}
	return t, nil
}

// measureLimited runs an apply and a plan of ours against the rate-limited service; failures
// are counted, not fatal.
func (s *tfSetup) measureLimited(t *tfTable, dir, cli string) error {
	os.Remove(filepath.Join(dir, "terraform.tfstate"))
	os.Remove(filepath.Join(dir, "terraform.tfstate.backup"))
	if err := s.resetService(s.latency); err != nil {
		return err
	}
	if err := s.limitRate(); err != nil {
		return err
	}
	for _, c := range []struct {
		name string
		args []string
	}{{"apply", []string{"apply", "-auto-approve"}}, {"plan", []string{"plan", "-detailed-exitcode"}}} {
		if _, err := s.admin("DELETE", "/__admin/requests", ""); err != nil {
			return err
		}
		r, err := s.runCommand(nil, dir, cli, s.provider, c.args...)
		if err != nil {
			return err
		}
		traffic, err := s.traffic()
		if err != nil {
			return err
		}
		t.limited = append(t.limited, limitedRun{c.name, r, traffic, errorCount(r)})
	}
	return nil
}

func medianRuns(runs []tfRun, f func(tfRun) float64) float64 {
	var v []float64
	for _, r := range runs {
		v = append(v, f(r))
	}
	return median(v)
}

func providerCPU(r tfRun) time.Duration {
	var d time.Duration
	for _, p := range r.processes {
		d += p.cpu
	}
	return d
}

func maxOver(r tfRun, f func(providerProcess) float64) float64 {
	m := 0.0
	for _, p := range r.processes {
		if v := f(p); v > m {
			m = v
		}
	}
	return m
}

func configured(r tfRun) int {
	n := 0
	for _, p := range r.processes {
		if p.madeConnections {
			n++
		}
	}
	return n
}

func (t *tfTable) print(s *tfSetup, rounds int, st *startTable) {
	header(fmt.Sprintf("%d kestovar_record vs %d terraform_data, latency %v, -parallelism=%d (medians of %d rounds)",
		s.records, s.records, s.latency, s.parallelism, rounds), "floor")
	bound := func(r tfRun) time.Duration {
		return time.Duration(r.requests) * s.latency / time.Duration(s.parallelism)
	}
	for _, c := range []struct {
		name          string
		ours, floorTF []tfRun
	}{{"plan", t.oursPlan, t.floorPlan}, {"apply", t.oursApply, t.floorApply}} {
		wall := medianRuns(c.ours, func(r tfRun) float64 { return ms(r.wall) / 1000 })
		floorWall := medianRuns(c.floorTF, func(r tfRun) float64 { return ms(r.wall) / 1000 })
		rt := medianRuns(c.ours, func(r tfRun) float64 { return ms(bound(r)) / 1000 })
		row(c.name+" wall vs terraform_data + round trips", wall, floorWall+rt, "s", "<= 1.10x")
		fmt.Printf("%-46s %10.2f s (terraform_data %.2f s, %0.f requests x %v / %d = %.2f s)\n",
			"  of which the floor", floorWall+rt, floorWall,
			medianRuns(c.ours, func(r tfRun) float64 { return float64(r.requests) }), s.latency, s.parallelism, rt)
		share := medianRuns(c.ours, func(r tfRun) float64 {
			return 100 * float64(providerCPU(r)) / float64(r.commandCPU)
		})
		target := ""
		if c.name == "plan" {
			target = "<= 5 %"
		}
		fmt.Printf("%-46s %9.1f %%%26s\n", "  provider CPU share of the command", share, target)
		fmt.Printf("%-46s %10.2f s (the command's %.2f s)\n", "  provider CPU",
			medianRuns(c.ours, func(r tfRun) float64 { return ms(providerCPU(r)) / 1000 }),
			medianRuns(c.ours, func(r tfRun) float64 { return ms(r.commandCPU) / 1000 }))
		fmt.Printf("%-46s %10.0f\n", "  provider processes", medianRuns(c.ours, func(r tfRun) float64 { return float64(len(r.processes)) }))
		fmt.Printf("%-46s %10.0f %26s\n", "  threads created, most in one process",
			medianRuns(c.ours, func(r tfRun) float64 {
				return maxOver(r, func(p providerProcess) float64 { return float64(p.threads) })
			}), "<= 50")
		fmt.Printf("%-46s %10.0f\n", "  TCP connections, most in one process",
			medianRuns(c.ours, func(r tfRun) float64 { return maxOver(r, func(p providerProcess) float64 { return float64(p.tcp) }) }))
		fmt.Printf("%-46s %10.2f\n", "  password grants per configured process",
			medianRuns(c.ours, func(r tfRun) float64 {
				if configured(r) == 0 {
					return 0
				}
				return float64(r.grants) / float64(configured(r))
			}))
		peak := medianRuns(c.ours, func(r tfRun) float64 {
			return maxOver(r, func(p providerProcess) float64 { return float64(p.maxRSS) / 1024 })
		})
		floorPeak := st.medianOf("floor", "mtls", func(s startSample) float64 { return float64(s.peakRSS) / 1024 })
		row("  peak RSS of a provider process vs Go floor", peak, floorPeak, "MiB", "<= 1.00x")
	}
}

func wallSeconds(r tfRun) float64 { return ms(r.wall) / 1000 }

func requestCount(r tfRun) float64 { return float64(r.requests) }

// printPeer compares ours with the bare Go provider that reads each record set with its own GET,
// and checks the plan's requests against one grant plus the zone's listing pages plus 10.
func (t *tfTable) printPeer(s *tfSetup, rounds int) {
	if s.peer == "" {
		return
	}
	header(fmt.Sprintf("%d kestovar_record vs a bare Go provider reading each record set with its own GET, -parallelism=%d (medians of %d rounds)",
		s.records, s.parallelism, rounds), "peer")
	for _, c := range []struct {
		name       string
		latency    time.Duration
		ours, peer []tfRun
		target     string
	}{
		{"plan wall", s.latency, t.oursPlan, t.peerPlan, "<= 0.60x"},
		{"plan wall", s.slowLatency, t.slowOursPlan, t.slowPeerPlan, "<= 0.60x"},
		{"apply wall", s.latency, t.oursApply, t.peerApply, ""},
		{"apply wall", s.slowLatency, t.slowOursApply, t.slowPeerApply, ""},
	} {
		if len(c.ours) == 0 {
			continue
		}
		row(fmt.Sprintf("%s, latency %v", c.name, c.latency), medianRuns(c.ours, wallSeconds),
			medianRuns(c.peer, wallSeconds), "s", c.target)
	}
	row("plan requests", medianRuns(t.oursPlan, requestCount), medianRuns(t.peerPlan, requestCount), "", "")
	pages := (s.records + t.pageSize - 1) / t.pageSize
	grants := medianRuns(t.oursPlan, func(r tfRun) float64 { return float64(r.grants) })
	row(fmt.Sprintf("plan requests vs %.0f grant + %d listing pages + 10", grants, pages),
		medianRuns(t.oursPlan, requestCount), grants+float64(pages)+10, "", "<= 1.00x")
}

// printLimited shows the apply and plan against the rate-limited service: errors, and the
// busiest second of the emulator's request log against the limit plus the burst.
func (t *tfTable) printLimited(s *tfSetup) {
	if len(t.limited) == 0 {
		return
	}
	header(fmt.Sprintf("%d kestovar_record against the emulator limited to %d requests/s, burst %d, latency %v",
		s.records, s.rateLimit, s.burst, s.latency), "limit")
	for _, l := range t.limited {
		row(l.name+": busiest second of the request log", float64(l.traffic.busiestSecond),
			float64(s.rateLimit+s.burst), "req", "<= 1.00x")
		fmt.Printf("%-46s %10d %10s %-4s %8s   %s\n", "  errors", l.errors, "", "", "", "0")
		fmt.Printf("%-46s %10.2f s (%d requests, %d answered 429, exit code %d)\n", "  wall",
			wallSeconds(l.run), l.traffic.requests, l.traffic.tooMany, l.run.exitCode)
	}
}
