// Package peerprovider is the peer a plain Go provider sets for whole terraform commands: a
// go-plugin tfplugin5 server with one resource, kestovar_record (zone, name, type, ttl, rdata,
// all required), whose read is one GET of its record set and whose create, update and delete are
// one request each, against the service at KESTOVAR_BASEURL with a password grant shared by the
// process. With read-back, a create or an update is followed by a GET of the record set, whose
// answer becomes the new state. No caching, no listing, no retries: what a provider that reads
// each record set on its own costs.
package peerprovider

import (
	"bytes"
	"context"
	"encoding/json"
	"errors"
	"fmt"
	"io/ioutil"
	"net/http"
	"net/url"
	"os"
	"strconv"
	"strings"
	"sync"

	"github.com/hashicorp/go-plugin"
	"google.golang.org/grpc"

	"kestovar-bench/rawcodec"
	"kestovar-bench/serveprovider"
)

// The fields of a DynamicValue.
const (
	dynamicMsgpack = 1
	dynamicJSON    = 2
)

var recordAttributes = []struct{ name, typ string }{
	{"zone", `"string"`}, {"name", `"string"`}, {"type", `"string"`}, {"ttl", `"string"`},
	{"rdata", `["list","string"]`},
}

func schemaResponse() []byte {
	var block []byte
	for _, a := range recordAttributes {
		var attr []byte
		attr = appendBytes(attr, 1, []byte(a.name))
		attr = appendBytes(attr, 2, []byte(a.typ))
		attr = appendVarint(attr, 4, 1) // required
		block = appendBytes(block, 2, attr)
	}
	schema := appendBytes(nil, 2, block)
	entry := appendBytes(appendBytes(nil, 1, []byte("kestovar_record")), 2, schema)
	// provider = 1 (an empty block), resource_schemas = 2
	return appendBytes(appendBytes(nil, 1, appendBytes(nil, 2, nil)), 2, entry)
}

// service is the shared client: one token for the process, taken at the first request.
type service struct {
	base, user, password string
	readBack             bool
	http                 *http.Client
	once                 sync.Once
	token                string
	tokenErr             error
}

func newService(readBack bool) *service {
	base := os.Getenv("KESTOVAR_BASEURL")
	if !strings.HasSuffix(base, "/") {
		base += "/"
	}
	return &service{base: base, user: os.Getenv("KESTOVAR_USERNAME"),
		password: os.Getenv("KESTOVAR_PASSWORD"), readBack: readBack,
		http: &http.Client{Transport: &http.Transport{MaxIdleConnsPerHost: 64}}}
}

func (s *service) grant() (string, error) {
	s.once.Do(func() {
		form := url.Values{"grant_type": {"password"}, "username": {s.user}, "password": {s.password}}
		resp, err := s.http.PostForm(s.base+"v1/authorization/token", form)
		if err != nil {
			s.tokenErr = err
			return
		}
		defer resp.Body.Close()
		var answer struct {
			AccessToken string `json:"access_token"`
		}
		if err := json.NewDecoder(resp.Body).Decode(&answer); err != nil || resp.StatusCode != 200 {
			s.tokenErr = fmt.Errorf("token grant: status %d", resp.StatusCode)
			return
		}
		s.token = answer.AccessToken
	})
	return s.token, s.tokenErr
}

func (s *service) do(method, path string, body interface{}) (int, []byte, error) {
	token, err := s.grant()
	if err != nil {
		return 0, nil, err
	}
	var reader *bytes.Reader
	if body != nil {
		data, _ := json.Marshal(body)
		reader = bytes.NewReader(data)
	} else {
		reader = bytes.NewReader(nil)
	}
	req, err := http.NewRequest(method, s.base+"v1/"+path, reader)
	if err != nil {
		return 0, nil, err
	}
	req.Header.Set("Authorization", "Bearer "+token)
	req.Header.Set("Content-Type", "application/json")
	resp, err := s.http.Do(req)
	if err != nil {
		return 0, nil, err
	}
	defer resp.Body.Close()
	data, err := ioutil.ReadAll(resp.Body)
	return resp.StatusCode, data, err
}

type record struct {
	Zone, Name, Type, TTL string
	Rdata                 []string
}

func recordOf(v map[string]interface{}) (record, error) {
	r := record{}
	for _, f := range []struct {
		key string
		to  *string
	}{{"zone", &r.Zone}, {"name", &r.Name}, {"type", &r.Type}, {"ttl", &r.TTL}} {
		s, ok := v[f.key].(string)
		if !ok {
			return r, fmt.Errorf("%s is not a known string", f.key)
		}
		*f.to = s
	}
	list, _ := v["rdata"].([]interface{})
	for _, item := range list {
		s, _ := item.(string)
		r.Rdata = append(r.Rdata, s)
	}
	return r, nil
}

func (r record) path() string { return "zones/" + r.Zone + "/rrsets/" + r.Type + "/" + r.Name }

func (r record) stateJSON() []byte {
	rdata := r.Rdata
	if rdata == nil {
		rdata = []string{}
	}
	data, _ := json.Marshal(map[string]interface{}{"zone": r.Zone, "name": r.Name, "type": r.Type,
		"ttl": r.TTL, "rdata": rdata})
	return data
}

func (r record) body() interface{} {
	ttl, _ := strconv.Atoi(r.TTL)
	return map[string]interface{}{"ttl": ttl, "rdata": r.Rdata}
}

func diagnostic(err error) []byte {
	return appendBytes(appendVarint(nil, 1, 1), 2, []byte(err.Error()))
}

// decodeState reads a DynamicValue's msgpack; nil for a null object.
func decodeState(dynamic []byte) (map[string]interface{}, error) {
	raw := field(dynamic, dynamicMsgpack)
	if raw == nil {
		return nil, errors.New("no msgpack value")
	}
	v, _, err := decodeMsgpack(raw)
	if err != nil || v == nil {
		return nil, err
	}
	m, ok := v.(map[string]interface{})
	if !ok {
		return nil, errors.New("the value is not an object")
	}
	return m, nil
}

// fetch reads the record set of `r` with one GET: `r` with the service's TTL and record data, or
// false when the service has none.
func (s *service) fetch(r record) (record, bool, error) {
	status, data, err := s.do("GET", r.path(), nil)
	if err != nil {
		return r, false, err
	}
	if status == 404 {
		return r, false, nil
	}
	if status != 200 {
		return r, false, fmt.Errorf("read %s: %d %s", r.path(), status, data)
	}
	var page struct {
		RRSets []struct {
			TTL   int      `json:"ttl"`
			Rdata []string `json:"rdata"`
		} `json:"rrsets"`
	}
	if err := json.Unmarshal(data, &page); err != nil {
		return r, false, err
	}
	if len(page.RRSets) != 1 {
		return r, false, fmt.Errorf("read %s: %d record sets", r.path(), len(page.RRSets))
	}
	r.TTL, r.Rdata = strconv.Itoa(page.RRSets[0].TTL), page.RRSets[0].Rdata
	return r, true, nil
}

func (s *service) read(req []byte) []byte {
	current := field(req, 2)
	state, err := decodeState(current)
	if err != nil {
		return appendBytes(nil, 2, diagnostic(err))
	}
	if state == nil {
		return appendBytes(nil, 1, current)
	}
	r, err := recordOf(state)
	if err != nil {
		return appendBytes(nil, 2, diagnostic(err))
	}
	r, found, err := s.fetch(r)
	if err != nil {
		return appendBytes(nil, 2, diagnostic(err))
	}
	if !found {
		return appendBytes(nil, 1, appendBytes(nil, dynamicJSON, []byte("null")))
	}
	return appendBytes(nil, 1, appendBytes(nil, dynamicJSON, r.stateJSON()))
}

// plan proposes the configuration as it is: every attribute is required, nothing is computed.
func plan(req []byte) []byte { return appendBytes(nil, 1, field(req, 3)) }

func (s *service) apply(req []byte) []byte {
	prior, err := decodeState(field(req, 2))
	var planned map[string]interface{}
	if err == nil {
		planned, err = decodeState(field(req, 3))
	}
	var r record
	method := "POST"
	switch {
	case err != nil:
	case planned == nil:
		method = "DELETE"
		r, err = recordOf(prior)
	default:
		if prior != nil {
			method = "PUT"
		}
		r, err = recordOf(planned)
	}
	if err == nil {
		var body interface{}
		if method != "DELETE" {
			body = r.body()
		}
		var status int
		var data []byte
		status, data, err = s.do(method, r.path(), body)
		if err == nil && status/100 != 2 {
			err = fmt.Errorf("%s %s: %d %s", method, r.path(), status, data)
		}
	}
	if err != nil {
		return appendBytes(appendBytes(nil, 1, field(req, 2)), 3, diagnostic(err))
	}
	if !s.readBack || method == "DELETE" {
		return appendBytes(nil, 1, field(req, 3))
	}
	// The change is made: a failed read-back keeps the planned state, with the error.
	read, found, err := s.fetch(r)
	if err == nil && !found {
		err = fmt.Errorf("%s %s: no record set to read back", method, r.path())
	}
	if err != nil {
		return appendBytes(appendBytes(nil, 1, field(req, 3)), 3, diagnostic(err))
	}
	return appendBytes(nil, 1, appendBytes(nil, dynamicJSON, read.stateJSON()))
}

// upgrade takes the stored JSON as it is: the schema has one version.
func upgrade(req []byte) []byte {
	return appendBytes(nil, 1, appendBytes(nil, dynamicJSON, field(field(req, 3), 1)))
}

type providerServer interface{}

func method(name string, handle func([]byte) []byte) grpc.MethodDesc {
	return grpc.MethodDesc{MethodName: name, Handler: func(_ interface{}, _ context.Context,
		dec func(interface{}) error, _ grpc.UnaryServerInterceptor) (interface{}, error) {
		var req rawcodec.Frame
		if err := dec(&req); err != nil {
			return nil, err
		}
		return &rawcodec.Frame{Bytes: handle(req.Bytes)}, nil
	}}
}

func empty([]byte) []byte { return nil }

type peerPlugin struct {
	plugin.Plugin
	readBack bool
}

func (p peerPlugin) GRPCServer(_ *plugin.GRPCBroker, s *grpc.Server) error {
	svc := newService(p.readBack)
	schema := schemaResponse()
	s.RegisterService(&grpc.ServiceDesc{
		ServiceName: "tfplugin5.Provider",
		HandlerType: (*providerServer)(nil),
		Methods: []grpc.MethodDesc{
			method("GetSchema", func([]byte) []byte { return schema }),
			method("PrepareProviderConfig", empty),
			method("ValidateResourceTypeConfig", empty),
			method("Configure", empty),
			method("UpgradeResourceState", upgrade),
			method("ReadResource", svc.read),
			method("PlanResourceChange", plan),
			method("ApplyResourceChange", svc.apply),
			method("Stop", empty),
		},
		Metadata: "tfplugin5.proto",
	}, struct{}{})
	return nil
}

func (peerPlugin) GRPCClient(context.Context, *plugin.GRPCBroker, *grpc.ClientConn) (interface{}, error) {
	return nil, nil
}

// Serve serves the peer until the host shuts it down; with readBack, every create and update
// reads its record set back.
func Serve(readBack bool) { serveprovider.Serve(peerPlugin{readBack: readBack}) }
