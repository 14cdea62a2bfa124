package main

import (
	"encoding/json"
	"fmt"
	"io/ioutil"
	"net/http"
	"net/url"
	"os"
	"os/exec"
	"path/filepath"
	"time"
)

// exportRuns are the exports of one zone of exportZone plain record sets, against the walk of the
// zone's listing pages alone by a minimal client, at the service latency.
type exportRuns struct {
	records                    int
	exportWall, listingWall    []float64
	exportRequests, listingReq []float64
}

const exportZone = "export.example."

// listZone walks the listing pages of `zone` as the export must: one grant, then every page.
// It returns the requests it sent.
func (s *tfSetup) listZone(zone string) (int, error) {
	form := url.Values{"grant_type": {"password"}, "username": {"bench"}, "password": {"bench-password"}}
	resp, err := http.PostForm(s.emulatorURL+"/v1/authorization/token", form)
	if err != nil {
		return 0, err
	}
	var grant struct {
		AccessToken string `json:"access_token"`
	}
	err = json.NewDecoder(resp.Body).Decode(&grant)
	resp.Body.Close()
	if err != nil {
		return 0, err
	}
	requests := 1
	for offset := 0; ; {
		req, err := http.NewRequest("GET", fmt.Sprintf("%s/v1/zones/%s/rrsets/ANY?offset=%d", s.emulatorURL, zone, offset), nil)
		if err != nil {
			return requests, err
		}
		req.Header.Set("Authorization", "Bearer "+grant.AccessToken)
		resp, err := http.DefaultClient.Do(req)
		if err != nil {
			return requests, err
		}
		var page struct {
			ResultInfo struct {
				TotalCount    int `json:"totalCount"`
				Offset        int `json:"offset"`
				ReturnedCount int `json:"returnedCount"`
			} `json:"resultInfo"`
		}
		err = json.NewDecoder(resp.Body).Decode(&page)
		resp.Body.Close()
		requests++
		if err != nil {
			return requests, err
		}
		next := page.ResultInfo.Offset + page.ResultInfo.ReturnedCount
		if page.ResultInfo.ReturnedCount == 0 || next >= page.ResultInfo.TotalCount {
			return requests, nil
		}
		offset = next
	}
}

// export runs `terraform-provider-kestovar export` of `zone` into a fresh folder.
func (s *tfSetup) export(zone string) error {
	out, err := ioutil.TempDir(s.root, "export")
	if err != nil {
		return err
	}
	defer os.RemoveAll(out)
	cmd := exec.Command(s.provider, "export", "--zone", zone, "--out", filepath.Join(out, "zones"))
	cmd.Env = append(os.Environ(), "KESTOVAR_USERNAME=bench", "KESTOVAR_PASSWORD=bench-password",
		"KESTOVAR_BASEURL="+s.emulatorURL+"/")
	if output, err := cmd.CombinedOutput(); err != nil {
		return fmt.Errorf("export: %v\n%s", err, tail(string(output)))
	}
	return nil
}

// measureExport seeds exportZone with `records` plain record sets and, per round, times the
// export of the zone and the walk of its listing alone, counting the requests of each.
func measureExport(s *tfSetup, records, rounds int) (*exportRuns, error) {
	if err := s.resetService(s.latency); err != nil {
		return nil, err
	}
	if err := s.seedZone(exportZone, records); err != nil {
		return nil, err
	}
	e := &exportRuns{records: records}
	timed := func(run func() error) (float64, float64, error) {
		before, _, err := s.stats()
		if err != nil {
			return 0, 0, err
		}
		t0 := time.Now()
		if err := run(); err != nil {
			return 0, 0, err
		}
		wall := time.Since(t0).Seconds()
		after, _, err := s.stats()
		return wall, float64(after - before), err
	}
	for i := 0; i < rounds; i++ {
		wall, requests, err := timed(func() error { return s.export(exportZone) })
		if err != nil {
			return nil, err
		}
		e.exportWall, e.exportRequests = append(e.exportWall, wall), append(e.exportRequests, requests)
		wall, requests, err = timed(func() error { _, err := s.listZone(exportZone); return err })
		if err != nil {
			return nil, err
		}
		e.listingWall, e.listingReq = append(e.listingWall, wall), append(e.listingReq, requests)
	}
	return e, nil
}

func (e *exportRuns) print(s *tfSetup, rounds int) {
	header(fmt.Sprintf("Export of a zone of %d record sets, latency %v (medians of %d rounds)",
		e.records, s.latency, rounds), "listing")
	row("export wall vs its listing alone", median(e.exportWall), median(e.listingWall), "s", "")
	row("  requests vs one grant and the listing pages", median(e.exportRequests),
		median(e.listingReq), "", "<= 1.00x")
}
