package main

import (
	"bufio"
	"context"
	"crypto/ecdsa"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/x509"
	"crypto/x509/pkix"
	"encoding/pem"
	"fmt"
	"io/ioutil"
	"math/big"
	"os"
	"os/exec"
	"path/filepath"
	"strconv"
	"strings"
	"time"

	"github.com/hashicorp/go-hclog"
	"github.com/hashicorp/go-plugin"
	"google.golang.org/grpc"
	"google.golang.org/grpc/connectivity"

	"kestovar-bench/rawcodec"
)

const magicCookie = "d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2"

// connPlugin hands the client the plug-in's gRPC connection itself.
type connPlugin struct{ plugin.Plugin }

func (connPlugin) GRPCServer(*plugin.GRPCBroker, *grpc.Server) error { return nil }
func (connPlugin) GRPCClient(_ context.Context, _ *plugin.GRPCBroker, c *grpc.ClientConn) (interface{}, error) {
	return c, nil
}

// startSample is one start of a plug-in as the host makes it.
type startSample struct {
	connected, firstCall, shutdown time.Duration
	idleRSS, peakRSS               int64 // KiB
	idleThreads                    int
	killed                         bool
}

// hostStart starts `binary` through a go-plugin client, waits until the connection is ready,
// calls GetSchema once and closes the client the way the host does (Shutdown, then the wait
// for the process to exit).
func hostStart(binary string, mtls bool) (startSample, error) {
	var s startSample
	t0 := time.Now()
	client := plugin.NewClient(&plugin.ClientConfig{
		HandshakeConfig: plugin.HandshakeConfig{
			ProtocolVersion:  5,
			MagicCookieKey:   "TF_PLUGIN_MAGIC_COOKIE",
			MagicCookieValue: magicCookie,
		},
		Plugins:          plugin.PluginSet{"provider": connPlugin{}},
		Cmd:              exec.Command(binary),
		AllowedProtocols: []plugin.Protocol{plugin.ProtocolGRPC},
		AutoMTLS:         mtls,
		Logger:           hclog.NewNullLogger(),
	})
	defer client.Kill()
	rpc, err := client.Client()
	if err != nil {
		return s, err
	}
	raw, err := rpc.Dispense("provider")
	if err != nil {
		return s, err
	}
	conn := raw.(*grpc.ClientConn)
	ctx, cancel := context.WithTimeout(context.Background(), 30*time.Second)
	defer cancel()
	for st := conn.GetState(); st != connectivity.Ready; st = conn.GetState() {
		if !conn.WaitForStateChange(ctx, st) {
			return s, fmt.Errorf("%s: no connection", binary)
		}
	}
	s.connected = time.Since(t0)

	t1 := time.Now()
	var resp rawcodec.Frame
	err = conn.Invoke(ctx, "/tfplugin5.Provider/GetSchema", &rawcodec.Frame{}, &resp,
		grpc.ForceCodec(rawcodec.Codec{}))
	if err != nil {
		return s, fmt.Errorf("%s: GetSchema: %v", binary, err)
	}
	s.firstCall = time.Since(t1)

	pid := client.ReattachConfig().Pid
	s.idleRSS = procStatusKiB(pid, "VmRSS")
	s.peakRSS = procStatusKiB(pid, "VmHWM")
	s.idleThreads = threadCount(pid)

	t2 := time.Now()
	client.Kill()
	s.shutdown = time.Since(t2)
	s.killed = s.shutdown >= 2*time.Second
	return s, nil
}

func procStatusKiB(pid int, field string) int64 {
	data, err := ioutil.ReadFile(fmt.Sprintf("/proc/%d/status", pid))
	if err != nil {
		return 0
	}
	for _, line := range strings.Split(string(data), "\n") {
		if strings.HasPrefix(line, field+":") {
			f := strings.Fields(line)
			if len(f) >= 2 {
				v, _ := strconv.ParseInt(f[1], 10, 64)
				return v
			}
		}
	}
	return 0
}

func threadCount(pid int) int {
	entries, err := ioutil.ReadDir(fmt.Sprintf("/proc/%d/task", pid))
	if err != nil {
		return 0
	}
	return len(entries)
}

// ownShare is the plug-in's own part of a start: from the spawn to its handshake line, given a
// client certificate as the host gives one (or none, for plaintext).
func ownShare(binary, clientCertPEM string) (time.Duration, error) {
	dir, err := ioutil.TempDir("", "kbench-sock")
	if err != nil {
		return 0, err
	}
	defer os.RemoveAll(dir)
	cmd := exec.Command(binary)
	cmd.Env = append(os.Environ(),
		"TF_PLUGIN_MAGIC_COOKIE="+magicCookie,
		"PLUGIN_PROTOCOL_VERSIONS=5",
		"TMPDIR="+dir,
		"PLUGIN_UNIX_SOCKET_DIR="+dir)
	if clientCertPEM != "" {
		cmd.Env = append(cmd.Env, "PLUGIN_CLIENT_CERT="+clientCertPEM)
	}
	out, err := cmd.StdoutPipe()
	if err != nil {
		return 0, err
	}
	t0 := time.Now()
	if err := cmd.Start(); err != nil {
		return 0, err
	}
	line, err := bufio.NewReader(out).ReadString('\n')
	d := time.Since(t0)
	cmd.Process.Kill()
	cmd.Wait()
	if err != nil || strings.Count(line, "|") < 4 {
		return 0, fmt.Errorf("%s: no handshake line (%q, %v)", filepath.Base(binary), line, err)
	}
	return d, nil
}

// hostCertificate is a one-time client certificate with the host's profile.
func hostCertificate() (string, error) {
	key, err := ecdsa.GenerateKey(elliptic.P521(), rand.Reader)
	if err != nil {
		return "", err
	}
	serial, err := rand.Int(rand.Reader, new(big.Int).Lsh(big.NewInt(1), 128))
	if err != nil {
		return "", err
	}
	tmpl := &x509.Certificate{
		SerialNumber:          serial,
		Subject:               pkix.Name{CommonName: "localhost", Organization: []string{"HashiCorp"}},
		DNSNames:              []string{"localhost"},
		IsCA:                  true,
		BasicConstraintsValid: true,
		KeyUsage: x509.KeyUsageDigitalSignature | x509.KeyUsageKeyEncipherment |
			x509.KeyUsageKeyAgreement | x509.KeyUsageCertSign,
		ExtKeyUsage: []x509.ExtKeyUsage{x509.ExtKeyUsageClientAuth, x509.ExtKeyUsageServerAuth},
		NotBefore:   time.Now().Add(-30 * time.Second),
		NotAfter:    time.Now().Add(262980 * time.Hour),
	}
	der, err := x509.CreateCertificate(rand.Reader, tmpl, tmpl, &key.PublicKey, key)
	if err != nil {
		return "", err
	}
	return string(pem.EncodeToMemory(&pem.Block{Type: "CERTIFICATE", Bytes: der})), nil
}
