package main

import (
	"fmt"
	"os"
	"path/filepath"
	"strings"
)

// zoneRuns are the plans that read record sets through listings of their zone, with the service
// writing types plainly or with their number ("A (1)").
type zoneRuns struct {
	codes         bool
	bigOn, bigOff []tfRun // a plan of 1 record set in a zone of bigZone, listings on and off
	manyPlan      []tfRun // a plan of `records` record sets, all of their own zone
}

type zoneTable struct {
	runs     []*zoneRuns
	pageSize int
}

var (
	listingsOn  = []string{"KESTOVAR_ZONE_SNAPSHOTS=true"}
	listingsOff = []string{"KESTOVAR_ZONE_SNAPSHOTS=false"}
)

func (s *tfSetup) setTypeCodes(on bool) error {
	_, err := s.admin("PUT", "/__admin/config", fmt.Sprintf(`{"rrtype_codes":%t}`, on))
	return err
}

// seedZone puts `n` record sets "a-NNNNNN" into `zone` through the admin API, ten thousand a
// request. They sort before the configurations' "r0", which is thus not in the zone's first page.
func (s *tfSetup) seedZone(zone string, n int) error {
	const batch = 10000
	for first := 0; first < n; first += batch {
		var b strings.Builder
		b.WriteByte('[')
		for i := first; i < n && i < first+batch; i++ {
			if i > first {
				b.WriteByte(',')
			}
			fmt.Fprintf(&b, `{"zone":%q,"ownerName":"a-%06d.%s","rrtype":"A","ttl":300,"rdata":["192.0.2.1"]}`,
				zone, i, zone)
		}
		b.WriteByte(']')
		if _, err := s.admin("POST", "/__admin/store/rrsets", b.String()); err != nil {
			return err
		}
	}
	return nil
}

// measureZones runs, with types written plainly and then with their number: an apply of one
// record set into a zone seeded with bigZone-1 others and of `records` record sets into their own
// zone, then per round the plan of the one record set with listings on and off (alternating which
// goes first) and the plan of the many. Every plan must find nothing to change.
func measureZones(s *tfSetup, rounds int) (*zoneTable, error) {
	cli, err := s.cliConfig()
	if err != nil {
		return nil, err
	}
	bigDir, err := s.workspace("big", "big.example.", 1)
	if err != nil {
		return nil, err
	}
	manyDir, err := s.workspace("ours", "bench.example.", s.records)
	if err != nil {
		return nil, err
	}
	apply := []string{"apply", "-auto-approve"}
	plan := []string{"plan", "-detailed-exitcode"}
	t := &zoneTable{}
	for _, codes := range []bool{false, true} {
		z := &zoneRuns{codes: codes}
		for _, dir := range []string{bigDir, manyDir} {
			os.Remove(filepath.Join(dir, "terraform.tfstate"))
			os.Remove(filepath.Join(dir, "terraform.tfstate.backup"))
		}
		if err := s.resetService(s.latency); err != nil {
			return nil, err
		}
		if err := s.setTypeCodes(codes); err != nil {
			return nil, err
		}
		if err := s.seedZone("big.example.", s.bigZone-1); err != nil {
			return nil, err
		}
		for _, dir := range []string{bigDir, manyDir} {
			if _, err := s.run(dir, cli, s.provider, apply...); err != nil {
				return nil, err
			}
		}
		for i := 0; i < rounds; i++ {
			order := []struct {
				env []string
				to  *[]tfRun
			}{{listingsOn, &z.bigOn}, {listingsOff, &z.bigOff}}
			if i%2 == 1 {
				order[0], order[1] = order[1], order[0]
			}
			for _, o := range order {
				r, err := s.runWith(o.env, bigDir, cli, s.provider, plan...)
				if err != nil {
					return nil, err
				}
				*o.to = append(*o.to, r)
			}
			r, err := s.run(manyDir, cli, s.provider, plan...)
			if err != nil {
				return nil, err
			}
			z.manyPlan = append(z.manyPlan, r)
		}
		t.runs = append(t.runs, z)
	}
	if t.pageSize, err = s.pageSize(); err != nil {
		return nil, err
	}
	return t, s.setTypeCodes(false)
}

func peakRSS(r tfRun) float64 {
	return maxOver(r, func(p providerProcess) float64 { return float64(p.maxRSS) / 1024 })
}

// print compares the one-record plan with listings on against off, and the many-record plan's
// requests against one grant plus the zone's listing pages.
func (t *zoneTable) print(s *tfSetup, rounds int) {
	header(fmt.Sprintf("Zone listings: a plan of 1 record set in a zone of %d, and of %d in their own zone, latency %v (medians of %d rounds)",
		s.bigZone, s.records, s.latency, rounds), "off")
	pages := (s.records + t.pageSize - 1) / t.pageSize
	for _, z := range t.runs {
		if z.codes {
			fmt.Println(`types written with their number ("A (1)")`)
		} else {
			fmt.Println("types written plainly")
		}
		row(fmt.Sprintf("  1 of %d: plan wall, listings on vs off", s.bigZone),
			medianRuns(z.bigOn, wallSeconds), medianRuns(z.bigOff, wallSeconds), "s", "<= 1.20x")
		row("    requests", medianRuns(z.bigOn, requestCount), medianRuns(z.bigOff, requestCount), "", "")
		row("    peak RSS of a provider process", medianRuns(z.bigOn, peakRSS),
			medianRuns(z.bigOff, peakRSS), "MiB", "")
		row(fmt.Sprintf("  %d of %d: plan requests vs 1 grant + %d pages", s.records, s.records, pages),
			medianRuns(z.manyPlan, requestCount), float64(1+pages), "", "<= 1.00x")
	}
}
