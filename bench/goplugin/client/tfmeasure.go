package main

import (
	"fmt"
	"os"
	"path/filepath"
	"time"
)

type tfTable struct {
	oursApply, oursPlan, floorApply, floorPlan []tfRun
}

// measureTerraform runs, per round, an apply that creates the records and a plan that refreshes
// them, for our provider and for terraform_data, interleaved.
func measureTerraform(s *tfSetup, rounds int) (*tfTable, error) {
	cli, err := s.cliConfig()
	if err != nil {
		return nil, err
	}
	oursDir, err := s.workspace("ours", true)
	if err != nil {
		return nil, err
	}
	floorDir, err := s.workspace("floor", false)
	if err != nil {
		return nil, err
	}
	t := &tfTable{}
	for i := 0; i < rounds; i++ {
		for _, dir := range []string{oursDir, floorDir} {
			os.Remove(filepath.Join(dir, "terraform.tfstate"))
			os.Remove(filepath.Join(dir, "terraform.tfstate.backup"))
		}
		if err := s.resetService(); err != nil {
			return nil, err
		}
		steps := []struct {
			dir  string
			args []string
			to   *[]tfRun
		}{
			{oursDir, []string{"apply", "-auto-approve"}, &t.oursApply},
			{floorDir, []string{"apply", "-auto-approve"}, &t.floorApply},
			{oursDir, []string{"plan", "-detailed-exitcode"}, &t.oursPlan},
			{floorDir, []string{"plan", "-detailed-exitcode"}, &t.floorPlan},
		}
		for _, st := range steps {
			r, err := s.run(st.dir, cli, st.args...)
			if err != nil {
				return nil, err
			}
			*st.to = append(*st.to, r)
		}
	}
	return t, nil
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
